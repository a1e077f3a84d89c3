// The program as it starts: the first activation's set-up, and later
// activations that change nothing.
#include <gtest/gtest.h>

#include "audio/mm_in_device.h"
#include "dsp/gain_curve.h"
#include "engine/engine.h"
#include "platform/kernel/fault_injection.h"
#include "platform/window/application.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

// The order matters: entry i must be the control whose handle sits in SliderTable[i]. The ids
// alternate between two runs and skip 1015, 1018 and 1021, so they are listed rather than
// computed.
constexpr int SliderIds[30] = {1005, 1044, 1006, 1045, 1007, 1046, 1008, 1047, 1009, 1048,
                               1010, 1049, 1011, 1050, 1012, 1051, 1013, 1052, 1014, 1053,
                               1016, 1054, 1017, 1055, 1019, 1056, 1020, 1057, 1022, 1058};

using StartupTest = ProgramTest;

TEST_F(StartupTest, FirstActivationLeavesTheEngineBuiltAndStopped) {
  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    char caption[128] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_STREQ(caption, "Marnivo v 1.99 (last before DirectX version)");
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to start the Equalizer...");
    EXPECT_EQ(Text(w, IDC_FREQUENCY), "/");
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "/");
    // A block of 16384 samples is 8192 stereo frames, which last 8192 / 44100 = 0.1858 s; the next
    // label shows half of that.
    EXPECT_EQ(Text(w, IDC_BUFFER_LATENCY), "0.1858");
    EXPECT_EQ(Text(w, IDC_TOTAL_LATENCY), "0.0929");
    EXPECT_EQ(Text(w, IDC_FFT_TIME), "0");
    EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "100");
    EXPECT_EQ(Position(w, IDC_PREAMP), 100);
    EXPECT_EQ(SendDlgItemMessageA(w, IDC_PREAMP, TBM_GETRANGEMAX, 0, 0), 200);
    EXPECT_EQ(PreampPosition, 100);
    EXPECT_EQ(LinkChannels, 0);
    EXPECT_EQ(SendDlgItemMessageA(w, IDC_LINK, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    for (int i = 0; i < 30; ++i) {
      EXPECT_EQ(SliderTable[i], GetDlgItem(w, SliderIds[i])) << i;
      EXPECT_EQ(Position(w, SliderIds[i]), 50) << SliderIds[i];
      EXPECT_EQ(SendDlgItemMessageA(w, SliderIds[i], TBM_GETRANGEMAX, 0, 0), 100);
      EXPECT_EQ(SendDlgItemMessageA(w, SliderIds[i], TBM_GETPAGESIZE, 0, 0), 5);
    }
    // There are 32 slots for 30 sliders, so the two slots without a slider must hold unity gain as
    // well.
    for (int slot = 0; slot < 32; ++slot) EXPECT_EQ(BandGainTable[slot], 1.0f) << slot;
    EXPECT_EQ(BandFrequencyTable[1], 25);
    EXPECT_EQ(BandFrequencyTable[15], 16000);
    EXPECT_EQ(GainCurveEntries(), 8192);

    EXPECT_EQ(EngineStopped, 1);
    // ASSERT because the pointer is dereferenced below. It leaves only this lambda, so the exit
    // code is still checked afterwards.
    ASSERT_NE(EngineCaptureDevice(), nullptr);
    ASSERT_NE(EnginePlaybackDevice(), nullptr);
    EXPECT_EQ(EngineCaptureDevice()->BlockSamplesOf(), 16384);
    EXPECT_EQ(EngineCaptureDevice()->ownerWindow, w);
    // The device objects exist from the first activation, yet neither stream is open while the
    // engine is stopped.
    EXPECT_FALSE(sound->CaptureOpen());
    EXPECT_FALSE(sound->PlaybackOpen());

    // Null is ruled out first: a button without an image would otherwise compare equal to an icon
    // that failed to load.
    ASSERT_NE(PlayIcon, nullptr);
    ASSERT_NE(StopIcon, nullptr);
    ASSERT_NE(LogoBitmap, nullptr);
    EXPECT_EQ(ButtonImage(w, IDC_START), reinterpret_cast<LRESULT>(PlayIcon));
    EXPECT_EQ(SendDlgItemMessageA(w, IDC_LOGO, BM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(LogoBitmap));
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(platform::SaveWindowImage(w, ScreenshotPath("main_window_start.png").c_str()));
  });
  EXPECT_EQ(exitCode, 0);
}

TEST_F(StartupTest, ActivatingAgainRepeatsNothing) {
  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    // One slider is moved off its starting value so that a repeated set-up would show. TBM_SETPOS
    // sends the parent no notification, hence the separate scroll message.
    SendDlgItemMessageA(w, 1013, TBM_SETPOS, TRUE, 30);
    Scroll(w, WM_VSCROLL, 1013, TB_THUMBTRACK, 30);
    mm_In_Device* capture = EngineCaptureDevice();
    SendMessageA(w, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageA(w, WM_ACTIVATE, WA_ACTIVE, 0);
    SendMessageA(w, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_EQ(EngineCaptureDevice(), capture);
    EXPECT_EQ(Position(w, 1013), 30);
    // Slider 1013 has index 16 in SliderIds and its gain is in slot 17. Position 30 lies 20 steps
    // under the middle and reads as +10 dB, so lower positions boost.
    EXPECT_NE(BandGainTable[17], 1.0f);
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "10.000000");
  });
  EXPECT_EQ(exitCode, 0);
}

TEST_F(StartupTest, NoMemoryForTheTablesEndsTheProgramCleanly) {
  // Armed before the program runs, and for a single allocation, so later ones succeed.
  platform::FailNextAllocations(platform::FaultPoint::Heap, 1);
  const int exitCode = RunProgram([] {});
  EXPECT_EQ(exitCode, 0);
  // The exit code is 0 here too, so the message box is what tells this failure from a normal run.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Marnivo: Memory Error");
  EXPECT_EQ(boxes[0].text, "Not enough memory for the equalizer's tables.");
  EXPECT_EQ(EngineCaptureDevice(), nullptr);
  EXPECT_EQ(SliderTable, nullptr);
  EXPECT_EQ(BandGainTable, nullptr);
  // Shutting down must also succeed when the tables and devices were never built.
  EXPECT_TRUE(MarnivoShutDown());
}

}  // namespace
}  // namespace ui_test
