// The three ways out (Quit, File > Exit, the close box) run the shutdown
// once and end the program with 0; nothing that arrives afterwards touches
// the released tables and devices.
#include <gtest/gtest.h>

#include <string>

#include "dsp/gain_curve.h"
#include "engine/engine.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using ShutdownTest = ProgramTest;

enum class Way { QuitButton, FileExit, CloseBox };

void Leave(HWND w, Way way) {
  switch (way) {
    case Way::QuitButton: SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_QUIT, BN_CLICKED), 0); break;
    case Way::FileExit: SendMessageA(w, WM_COMMAND, IDM_EXIT, 0); break;
    case Way::CloseBox: SendMessageA(w, WM_CLOSE, 0, 0); break;
  }
}

TEST_F(ShutdownTest, EveryWayOutShutsDownOnceWithExitCodeZero) {
  for (const Way way : {Way::QuitButton, Way::FileExit, Way::CloseBox}) {
    for (const bool running : {false, true}) {
      SCOPED_TRACE(testing::Message() << "way " << static_cast<int>(way) << " running " << running);
      TearDown();
      SetUp();
      std::string status;
      bool startDisabled = false;
      const int exitCode = RunProgram([&] {
        HWND w = MainWindow;
        if (running) SendMessageA(w, WM_COMMAND, IDC_START, 0);
        ASSERT_EQ(sound->CaptureRunning(), running);
        Leave(w, way);
        EXPECT_TRUE(MarnivoShutDown());
        if (IsWindow(w)) {  // Quit and Exit leave the window until the loop ends
          status = Text(w, IDC_STATUS);
          startDisabled = !Enabled(w, IDC_START);
          SendMessageA(w, WM_CLOSE, 0, 0);  // a second shutdown through the close box
        }
      });
      EXPECT_EQ(exitCode, 0);
      EXPECT_TRUE(MarnivoShutDown());
      if (way != Way::CloseBox) {
        EXPECT_EQ(status, "Shutting down Marnivo ... Please wait.");
        EXPECT_TRUE(startDisabled);
      }
      EXPECT_EQ(EngineCaptureDevice(), nullptr);
      EXPECT_EQ(EnginePlaybackDevice(), nullptr);
      EXPECT_EQ(SliderTable, nullptr);
      EXPECT_EQ(BandGainTable, nullptr);
      EXPECT_EQ(BandFrequencyTable, nullptr);
      EXPECT_EQ(BinBoundaryTable, nullptr);
      EXPECT_FALSE(sound->CaptureOpen());
      EXPECT_FALSE(sound->PlaybackOpen());
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// Between the shutdown of Quit and the end of the loop the window lives on:
// sliders, commands and a second shutdown must not reach what was released.
TEST_F(ShutdownTest, MessagesAfterTheShutdownTouchNothing) {
  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    SendMessageA(w, WM_COMMAND, IDC_QUIT, 0);
    const int opens = sound->PlaybackOpens();
    Scroll(w, WM_VSCROLL, 1005, TB_THUMBTRACK, 0);
    Scroll(w, WM_VSCROLL, 1058, TB_PAGEUP);
    Scroll(w, WM_HSCROLL, IDC_PREAMP, TB_THUMBTRACK, 30);
    for (int id : {IDC_START, IDC_RESET, IDC_LINK, IDC_SAVE_PRESETS, IDC_QUIT, IDM_EXIT})
      SendMessageA(w, WM_COMMAND, id, 0);
    SendMessageA(w, WM_DESTROY, 0, 0);
    SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(sound->PlaybackOpens(), opens);
    EXPECT_EQ(PreampPosition, 100);
    EXPECT_EQ(LinkChannels, 0);
    EXPECT_EQ(EngineStopped, 1);
    EXPECT_EQ(SliderTable, nullptr);
    EXPECT_EQ(EngineCaptureDevice(), nullptr);
    EXPECT_TRUE(boxes.empty());
  });
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
}  // namespace ui_test
