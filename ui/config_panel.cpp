/*
 * Lets the user choose the engine's block size and switch three playback options. Slider moves
 * change only PendingBlockSamples; OK compares it with CurrentBlockSamples, taken from the engine
 * at opening, to decide whether Rebuild is needed. Option clicks go to the engine at once, so
 * Cancel drops a chosen size but does not undo them. The slider arithmetic relies on the block
 * size being a power of two.
 */
#include "ui/config_panel.h"

#include <initializer_list>

#include "engine/engine.h"
#include "platform/window/window.h"
#include "ui/commands.h"
#include "ui/equalizer_panel.h"
#include "ui/gain_curve_view.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

int CurrentBlockSamples = StartBlockSamples;
int PendingBlockSamples = StartBlockSamples;

namespace {

constexpr int SmallestBlock = 2048;
constexpr int LargestBlock = 524288;
constexpr int LargestPosition = 8;

void ShowPending(HWND dialog) { SetDlgItemInt(dialog, IDC_BLOCK_SIZE, static_cast<UINT>(PendingBlockSamples), FALSE); }

void SetCheck(HWND dialog, int id, bool ticked) {
  SendDlgItemMessageA(dialog, id, BM_SETCHECK, ticked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool IsTicked(HWND dialog, int id) {
  return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
}

void InitPanel(HWND dialog) {
  OpenDialog = dialog;
  CurrentBlockSamples = EngineBlockSamples();
  SetDlgItemInt(dialog, IDC_BLOCK_SIZE, static_cast<UINT>(CurrentBlockSamples), FALSE);
  int k = 0;
  // Counts the halvings down to 1, the base-2 logarithm: 16384 gives k = 14, and k - 11 puts the
  // thumb at position 3.
  for (int v = CurrentBlockSamples; v > 1; v /= 2) ++k;
  PendingBlockSamples = CurrentBlockSamples;
  SendDlgItemMessageA(dialog, IDC_BLOCK_SLIDER, TBM_SETRANGE, TRUE, MAKELPARAM(0, LargestPosition));
  SendDlgItemMessageA(dialog, IDC_BLOCK_SLIDER, TBM_SETPOS, TRUE, k - 11);
  SendDlgItemMessageA(dialog, IDC_BLOCK_SLIDER, TBM_SETPAGESIZE, 0, 1);
  SendDlgItemMessageA(dialog, IDC_BLOCK_SLIDER, TBM_SETTICFREQ, 1, 0);

  if (EngineHasDevices()) {
    SetCheck(dialog, IDC_SPECIAL_EFFECT, EngineSpecialEffect() != 0);
    SetCheck(dialog, IDC_BUFFER_LINKAGE, EngineBufferLinkage() != 0);
    // This box says "disable" while the engine's flag says "enabled", so the value is inverted
    // here and again in OnOption.
    SetCheck(dialog, IDC_DISABLE_EQUALIZER, EngineEqualizerEnabled() == 0);
  } else {
    for (int id : {IDC_SPECIAL_EFFECT, IDC_BUFFER_LINKAGE, IDC_DISABLE_EQUALIZER}) {
      SetCheck(dialog, id, false);
      EnableWindow(GetDlgItem(dialog, id), FALSE);
    }
  }
}

// True for the codes that set the pending size (the read-out then follows).
bool OnSlider(WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case TB_LINEUP:
    case TB_PAGEUP:
      // The test for the exact limit is enough because halving and doubling a power of two meets
      // it: 2048 doubled eight times is 524288.
      if (PendingBlockSamples != SmallestBlock) PendingBlockSamples /= 2;
      return true;
    case TB_LINEDOWN:
    case TB_PAGEDOWN:
      if (PendingBlockSamples != LargestBlock) PendingBlockSamples *= 2;
      return true;
    case TB_THUMBTRACK: {
      int p = HIWORD(wParam);
      if (p > LargestPosition) p = LargestPosition;  // keeps the shift in range
      // Equals 2^(p + 11): p = 0 gives 2048, p = 3 gives 16384 and p = 8 gives 524288.
      PendingBlockSamples = 2 << (p + 10);
      return true;
    }
    default:
      return false;
  }
}

void OnOption(HWND dialog, int id) {
  if (!EngineHasDevices()) return;
  const bool ticked = IsTicked(dialog, id);
  if (id == IDC_SPECIAL_EFFECT) SetEngineSpecialEffect(ticked ? 1 : 0);
  else if (id == IDC_BUFFER_LINKAGE) SetEngineBufferLinkage(ticked ? 1 : 0);
  else SetEngineEqualizerEnabled(ticked ? 0 : 1);
}

// Rebuild for PendingBlockSamples in the engine's order: stop, curves, devices.
void Rebuild() {
  // Noted first, because ShowEngineStopped sets EngineStopped to 1. An engine that was already
  // stopped is rebuilt without touching START or the status text.
  const bool ran = EngineStopped == 0;
  if (ran) StopRunningEngine(StatusResettingConfiguration);
  RebuildGainCurves(PendingBlockSamples);
  BuildEngine(MainWindow, PendingBlockSamples);
  ApplyPreampFactor();
  if (ran) ShowEngineStopped(StatusPushPlayToRestart);
}

}  // namespace

INT_PTR ConfigPanelProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      InitPanel(dialog);
      return 0;
    case WM_HSCROLL:
      // lParam names the control that scrolled; a scroll from anything but the block slider must
      // not change the size.
      if (reinterpret_cast<HWND>(lParam) != GetDlgItem(dialog, IDC_BLOCK_SLIDER)) return 0;
      if (OnSlider(wParam)) ShowPending(dialog);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_SPECIAL_EFFECT:
        case IDC_BUFFER_LINKAGE:
        case IDC_DISABLE_EQUALIZER:
          OnOption(dialog, LOWORD(wParam));
          return 0;
        case IDOK:
          // The rebuild is finished before the dialog ends, so the panel stays open while the
          // engine is being replaced.
          if (PendingBlockSamples != CurrentBlockSamples || !EngineHasDevices()) Rebuild();
          EndDialog(dialog, 1);
          return 1;
        case IDCANCEL:
          EndDialog(dialog, 0);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

void ResetConfigPanelState() {
  CurrentBlockSamples = StartBlockSamples;
  PendingBlockSamples = StartBlockSamples;
}
