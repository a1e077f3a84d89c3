// No sound server at all (the client's server address names a socket that
// nobody serves). START shows the playback and the capture boxes with the
// sound system's own text and the window nevertheless shows the running
// state; STOP returns cleanly; Quit ends the program with exit code 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/window/window.h"
#include "tests/reliability/reliability_support.h"
#include "tests/reliability/watchdog.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;
using ui_test::ButtonImage;
using ui_test::Text;

using NoServerTest = RealSoundTest;

TEST_F(NoServerTest, StartShowsTheSoundSystemsTextAndTheRunningState) {
  ASSERT_STREQ(std::getenv("PULSE_SERVER"), "unix:/nonexistent/marnivo/native");
  Watchdog dog;
  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    for (int round = 1; round <= 2; ++round) {
      SCOPED_TRACE(testing::Message() << "round " << round);
      boxes.clear();
      {
        WatchedStep step(dog, "START without a server", round, 60s);
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
      }
      for (const auto& box : boxes) std::printf("START without a server: %s: %s\n", box.caption.c_str(), box.text.c_str());
      // Playback is opened first, then capture, each refused with the sound
      // system's text; then the capture start, which does not test whether
      // the open succeeded, is refused on the handle that was never opened.
      ASSERT_EQ(boxes.size(), 3u);
      EXPECT_EQ(boxes[0].caption, "Marnivo: Multimedia OUT System Error");
      EXPECT_EQ(boxes[1].caption, "Marnivo: Multimedia IN System Error");
      EXPECT_EQ(boxes[2].caption, "Marnivo: Multimedia IN System Error");
      for (size_t k = 0; k < 2; ++k) {
        EXPECT_NE(boxes[k].text.find("Connection refused"), std::string::npos) << boxes[k].text;
      }
      for (const auto& box : boxes) EXPECT_EQ(box.owner, nullptr);
      EXPECT_EQ(ButtonImage(w, IDC_START), reinterpret_cast<LRESULT>(StopIcon));
      EXPECT_EQ(Text(w, IDC_STATUS), "Equalizer running...");
      EXPECT_EQ(EngineStopped, 0);

      {
        WatchedStep step(dog, "STOP without a server", round, 60s);
        SendMessageA(w, WM_COMMAND, IDC_START, 0);
      }
      EXPECT_EQ(boxes.size(), 3u) << "STOP showed a box: " << boxes.back().text;
      EXPECT_EQ(ButtonImage(w, IDC_START), reinterpret_cast<LRESULT>(PlayIcon));
      EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");
      EXPECT_EQ(EngineStopped, 1);
      EXPECT_TRUE(ui_test::Enabled(w, IDC_START));
    }
    SendMessageA(w, WM_COMMAND, IDC_QUIT, 0);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(MarnivoShutDown());
  EXPECT_EQ(platform::LiveThreadRecords(), 0);
}

}  // namespace
}  // namespace reliability
