// The preamp slider: PreampPosition, label 1071 and the playback device's
// factor, at its bounds and with the codes the panel adds.
#include <gtest/gtest.h>

#include "audio/mm_out_device.h"
#include "engine/engine.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using PreampTest = ProgramTest;

// Needs a live playback device, so call it from within a script: the engine returns null once the
// program has shut down.
float Factor() { return EnginePlaybackDevice()->preampFactor.load(); }

// Sends the notification without moving the thumb. The position travels in the message and stays 0
// for the codes that carry none.
void Preamp(HWND w, WORD code, WORD position = 0) { Scroll(w, WM_HSCROLL, IDC_PREAMP, code, position); }

TEST_F(PreampTest, BoundsHoldAndEveryNotificationRewritesLabelAndFactor) {
  RunProgram([&] {
    HWND w = MainWindow;
    Preamp(w, TB_THUMBTRACK, 0);
    EXPECT_EQ(PreampPosition, 0);
    EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "0");
    EXPECT_EQ(Factor(), 0.0f);
    // At 0 a step up cannot move the position, so label and factor are first spoiled with x and
    // 0.7. Finding 0 in both proves that the handler writes them again even when the position
    // stays put.
    for (WORD code : {TB_LINEUP, TB_PAGEUP}) {
      SetDlgItemTextA(w, IDC_PREAMP_PERCENT, "x");
      EnginePlaybackDevice()->preampFactor = 0.7f;
      Preamp(w, code);
      EXPECT_EQ(PreampPosition, 0);
      EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "0");
      EXPECT_EQ(Factor(), 0.0f);
    }
    // The upper bound: 200 times 0.01 gives the factor 2.0, and further steps down must stay
    // there.
    Preamp(w, TB_THUMBTRACK, 200);
    EXPECT_EQ(Factor(), 2.0f);
    for (WORD code : {TB_LINEDOWN, TB_PAGEDOWN}) {
      Preamp(w, code);
      EXPECT_EQ(PreampPosition, 200);
      EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "200");
      EXPECT_EQ(Factor(), 2.0f);
    }
  });
}

TEST_F(PreampTest, BandMovesLeaveItAndArrowsStepFromIt) {
  RunProgram([&] {
    HWND w = MainWindow;
    Preamp(w, TB_THUMBTRACK, 150);
    // The product is formed in double and then narrowed, so that the exact comparison meets the
    // same rounding.
    EXPECT_EQ(Factor(), static_cast<float>(150 * 0.01));
    Scroll(w, WM_VSCROLL, 1013, TB_THUMBTRACK, 10);
    EXPECT_EQ(PreampPosition, 150);
    Preamp(w, TB_LINEUP);
    EXPECT_EQ(PreampPosition, 149);
    Preamp(w, TB_LINEDOWN);
    Preamp(w, TB_LINEDOWN);
    EXPECT_EQ(PreampPosition, 151);
    EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "151");
    EXPECT_EQ(Factor(), static_cast<float>(151 * 0.01));
  });
}

// Home, End and the end of a drag set the position from the thumb; the end of
// an action changes nothing.
TEST_F(PreampTest, HomeEndAndReleaseFollowTheThumb) {
  RunProgram([&] {
    HWND w = MainWindow;
    SendDlgItemMessageA(w, IDC_PREAMP, TBM_SETPOS, TRUE, 0);
    Preamp(w, TB_TOP);
    EXPECT_EQ(PreampPosition, 0);
    EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "0");
    SendDlgItemMessageA(w, IDC_PREAMP, TBM_SETPOS, TRUE, 200);
    // The message carries position 0 here, so 200 has to come from the thumb set just before.
    Preamp(w, TB_BOTTOM);
    EXPECT_EQ(PreampPosition, 200);
    EXPECT_EQ(Factor(), 2.0f);
    // The thumb still stands at 200, so 120 comes from the message.
    Preamp(w, TB_THUMBPOSITION, 120);
    EXPECT_EQ(PreampPosition, 120);
    SendDlgItemMessageA(w, IDC_PREAMP, TBM_SETPOS, TRUE, 10);
    Preamp(w, TB_ENDTRACK);
    EXPECT_EQ(PreampPosition, 120);
    EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "120");
  });
}

TEST_F(PreampTest, HorizontalScrollFromAnotherControlIsIgnored) {
  RunProgram([&] {
    HWND w = MainWindow;
    Scroll(w, WM_HSCROLL, 1005, TB_THUMBTRACK, 3);
    // A zero lParam names no control, so this must not be taken for the preamp either.
    SendMessageA(w, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 3), 0);
    EXPECT_EQ(PreampPosition, 100);
    EXPECT_EQ(Text(w, IDC_PREAMP_PERCENT), "100");
    EXPECT_EQ(Factor(), 1.0f);
  });
}

}  // namespace
}  // namespace ui_test
