// The sound server goes away while Marnivo streams, and comes back. The
// program neither hangs nor crashes; the user is told once, in the box
// "Marnivo: Multimedia IN System Error" with the sound system's own text
// (the connection and both streams fail together: one box); its window keeps
// answering messages from another thread, STOP works, a START while the
// server is gone shows the sound system's own text in the device boxes, and
// once the server is back START streams again. The server is started again
// for the tests that follow, whatever happens here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "tests/reliability/pulse_loop.h"
#include "tests/reliability/reliability_support.h"
#include "tests/reliability/watchdog.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace reliability {
namespace {

using namespace std::chrono_literals;
using ui_test::Text;
using ui_test::WaitUntil;

class ServerLossTest : public RealSoundTest {
 protected:
  void TearDown() override {
    RealSoundTest::TearDown();
    const std::string line = std::string(MARNIVO_SOURCE_DIR) + "/scripts/sound-server start";
    EXPECT_EQ(std::system(line.c_str()), 0) << "the private sound server did not come back";
  }
};

// Round trips of SendMessageA from a thread of the test to the main window,
// each under the watchdog, until Finish.
class Prober {
 public:
  Prober(Watchdog& dog, HWND slider) : dog_(dog), slider_(slider), thread_([this] { Probe(); }) {}
  void Finish() {
    stop_ = true;
    WaitUntil([&] { return done_.load(); }, 120s);
    thread_.join();
  }
  int RoundTrips() const { return trips_.load(); }

 private:
  void Probe() {
    while (!stop_) {
      {
        WatchedStep step(dog_, "SendMessageA round trip to the window", trips_.load() + 1, 30s);
        SendMessageA(slider_, TBM_GETPOS, 0, 0);
      }
      ++trips_;
      std::this_thread::sleep_for(10ms);
    }
    done_ = true;
  }
  Watchdog& dog_;
  HWND slider_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> trips_{0};
  std::thread thread_;
};

bool Streams(PulseLoop& sound) {
  return WaitUntil([&] { return sound.RecentRms(8192) > 500.0; }, 30s);
}

TEST_F(ServerLossTest, ProgramSurvivesTheServerGoingAndStreamsWhenItIsBack) {
  PulseLoop sound;
  Watchdog dog;
  int tripsWhileGone = 0;
  std::string statusWhileGone;
  size_t boxesWhileStreaming = 0;
  std::string lossText;
  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_TRUE(Streams(sound)) << "no signal through Marnivo before the server went";

    // The server goes while the devices stream.
    Prober prober(dog, SliderTable[0]);
    ASSERT_EQ(SoundServer("stop"), 0);
    const int before = prober.RoundTrips();
    // The loss is shown, once, in the system's box with the sound system's text.
    EXPECT_TRUE(WaitUntil([&] { return !boxes.empty(); }, 60s)) << "no box for the lost server";
    // A few seconds with the server gone: the window keeps answering, and no
    // second box comes for the same loss.
    const auto until = std::chrono::steady_clock::now() + 3s;
    WaitUntil([&] { return std::chrono::steady_clock::now() >= until; }, 10s);
    tripsWhileGone = prober.RoundTrips() - before;
    statusWhileGone = Text(w, IDC_STATUS);
    boxesWhileStreaming = boxes.size();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().caption << ": " << boxes.back().text;
    lossText = boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Marnivo: Multimedia IN System Error");
    EXPECT_EQ(boxes[0].style, MB_ICONWARNING);
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[0].shownOnThreadId, GetCurrentThreadId());
    EXPECT_NE(lossText.find("Connection terminated"), std::string::npos) << lossText;

    {
      WatchedStep step(dog, "STOP with the server gone", 1, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    EXPECT_EQ(EngineStopped, 1);
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");

    // START while the server is gone: both devices say why, in their boxes.
    const size_t mark = boxes.size();
    {
      WatchedStep step(dog, "START with the server gone", 2, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    EXPECT_EQ(Text(w, IDC_STATUS), "Equalizer running...");
    // (The third box is the capture start, refused on the handle that never opened.)
    ASSERT_EQ(boxes.size(), mark + 3);
    EXPECT_EQ(boxes[mark].caption, "Marnivo: Multimedia OUT System Error");
    EXPECT_EQ(boxes[mark + 1].caption, "Marnivo: Multimedia IN System Error");
    EXPECT_EQ(boxes[mark + 2].caption, "Marnivo: Multimedia IN System Error");
    for (size_t k = mark; k < boxes.size(); ++k) {
      if (k < mark + 2) {
        EXPECT_NE(boxes[k].text.find("Connection refused"), std::string::npos) << boxes[k].text;
      }
      std::printf("server gone, START: %s: %s\n", boxes[k].caption.c_str(), boxes[k].text.c_str());
    }
    {
      WatchedStep step(dog, "STOP after the refused START", 3, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    EXPECT_EQ(EngineStopped, 1);
    prober.Finish();

    // The server is back: START streams again.
    ASSERT_EQ(SoundServer("start"), 0);
    const size_t afterBack = boxes.size();
    {
      WatchedStep step(dog, "START with the server back", 4, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    EXPECT_EQ(boxes.size(), afterBack) << boxes.back().caption << ": " << boxes.back().text;
    EXPECT_TRUE(Streams(sound)) << "no signal through Marnivo after the server came back";
    {
      WatchedStep step(dog, "STOP with the server back", 5, 60s);
      SendMessageA(w, WM_COMMAND, IDC_START, 0);
    }
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");
  });
  EXPECT_EQ(exitCode, 0);
  std::printf("server gone: %d round trips in 3 s, status \"%s\", %zu box(es) while streaming (\"%s\"); "
              "the test's own streams reconnected %d times\n",
              tripsWhileGone, statusWhileGone.c_str(), boxesWhileStreaming, lossText.c_str(),
              sound.Reconnects());
  EXPECT_GT(tripsWhileGone, 10);
}

}  // namespace
}  // namespace reliability
