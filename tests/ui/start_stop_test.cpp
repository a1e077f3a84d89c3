// START/STOP: the engine, the button's image, the status line and
// EngineStopped, also when the sound system refuses the devices.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/mm_out_device.h"
#include "engine/engine.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using StartStopTest = ProgramTest;

void Press(HWND w) { SendMessageA(w, WM_COMMAND, IDC_START, 0); }

void ExpectRunningState(HWND w) {
  EXPECT_EQ(EngineStopped, 0);
  EXPECT_EQ(ButtonImage(w, IDC_START), reinterpret_cast<LRESULT>(StopIcon));
  EXPECT_EQ(Text(w, IDC_STATUS), "Equalizer running...");
  EXPECT_TRUE(Enabled(w, IDC_START));
}

void ExpectStoppedState(HWND w) {
  EXPECT_EQ(EngineStopped, 1);
  EXPECT_EQ(ButtonImage(w, IDC_START), reinterpret_cast<LRESULT>(PlayIcon));
  EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");
  EXPECT_TRUE(Enabled(w, IDC_START));
}

TEST_F(StartStopTest, PressingTwiceStartsAndStopsTwice) {
  RunProgram([&] {
    HWND w = MainWindow;
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      Press(w);
      ExpectRunningState(w);
      EXPECT_TRUE(sound->PlaybackOpen());
      EXPECT_TRUE(sound->CaptureRunning());
      Press(w);
      ExpectStoppedState(w);
      EXPECT_FALSE(sound->PlaybackOpen());
      EXPECT_FALSE(sound->CaptureOpen());
    }
    EXPECT_EQ(sound->CaptureOpens(), 2);
    EXPECT_EQ(sound->PlaybackOpens(), 2);
    EXPECT_TRUE(boxes.empty());
  });
}

TEST_F(StartStopTest, SoundFlowsWhileRunning) {
  RunProgram([&] {
    HWND w = MainWindow;
    Press(w);
    EnginePlaybackDevice()->equalizerEnabled = 0;  // pass-through: exact samples
    std::vector<std::int16_t> block(16384);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
    sound->PushCapture(block);
    sound->DeliverCapture();
    ASSERT_TRUE(WaitUntil([&] {
      sound->DeliverPlayback();
      return sound->Played().size() >= block.size();
    }));
    const std::vector<std::int16_t> played = sound->Played();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), played.begin()));
    Press(w);
    ExpectStoppedState(w);
  });
}

// The devices report a refused open in their own boxes; the window still goes
// to the running state, and STOP then works on devices that are not open.
TEST_F(StartStopTest, RefusedOpenStillShowsRunningThenStopWorks) {
  RunProgram([&] {
    HWND w = MainWindow;
    sound->FailNextPlaybackOpen(MMSYSERR_NODRIVER, "Connection refused");
    sound->FailNextCaptureOpen(MMSYSERR_NODRIVER, "Connection refused");
    Press(w);
    ExpectRunningState(w);
    EXPECT_FALSE(sound->PlaybackOpen());
    EXPECT_FALSE(sound->CaptureOpen());
    // Playback open, capture open, and the capture start on the handle that
    // was never opened: each reported by its device.
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].caption, "Marnivo: Multimedia OUT System Error");
    EXPECT_EQ(boxes[1].caption, "Marnivo: Multimedia IN System Error");
    EXPECT_EQ(boxes[2].caption, "Marnivo: Multimedia IN System Error");
    EXPECT_NE(boxes[0].text.find("Connection refused"), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[1].text.find("Connection refused"), std::string::npos) << boxes[1].text;
    const size_t shown = boxes.size();
    Press(w);
    ExpectStoppedState(w);
    EXPECT_EQ(boxes.size(), shown);
    Press(w);  // and the next start works
    ExpectRunningState(w);
    EXPECT_TRUE(sound->CaptureRunning());
  });
}

}  // namespace
}  // namespace ui_test
