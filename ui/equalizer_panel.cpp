/*
 * Turns slider moves into band gains and a preamp factor. OnBandScroll finds the moved slider in
 * SliderTable, lets PageStep or SetFromThumb write its gain and, in link mode, its partner's, and
 * then calls UpdateGainCurve once. The preamp has its own path, through PreampPosition to
 * ApplyPreampFactor. InitEqualizerPanel must run first: without the tables OnBandScroll and
 * ResetBands return at once, and ReleaseEqualizerTables brings that state back.
 */
#include "ui/equalizer_panel.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "dsp/gain_curve.h"
#include "engine/engine.h"
#include "platform/kernel/fault_injection.h"
#include "platform/window/window.h"
#include "ui/gain_curve_view.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

HWND* SliderTable = nullptr;
int LinkChannels = 0;
int PreampPosition = 100;
HICON PlayIcon = nullptr;
HICON StopIcon = nullptr;
HBITMAP LogoBitmap = nullptr;

namespace {

constexpr int Centre = BandRangeMax / 2;
constexpr int PreampMax = 200;

// Control ids in SliderTable order: LEFT and RIGHT of each band in turn.
constexpr int SliderIds[SliderCount] = {
    1005, 1044, 1006, 1045, 1007, 1046, 1008, 1047, 1009, 1048, 1010, 1049, 1011, 1050, 1012,
    1051, 1013, 1052, 1014, 1053, 1016, 1054, 1017, 1055, 1019, 1056, 1020, 1057, 1022, 1058};

// Smaller positions are louder: 40 gives 10^0.25, about 1.78 (+5 dB), 50 gives 1, and 100 gives
// about 0.056 (-25 dB).
double PositionGain(int position) { return std::pow(10.0, (Centre - position) * 0.025); }

// The other channel's slider of the same band: 4 and 5 are each other's partner.
int PartnerOf(int index) { return index % 2 == 0 ? index + 1 : index - 1; }

int SliderPosition(HWND slider) { return static_cast<int>(SendMessageA(slider, TBM_GETPOS, 0, 0)); }

void SetSliderPosition(HWND slider, int position) {
  SendMessageA(slider, TBM_SETPOS, TRUE, position);
}

void ShowBandReadOut(HWND window, int index, double decibels) {
  // Both channels of a band share one frequency: indices 4 and 5 read entry 3. Entry 0 belongs to
  // no slider.
  SetDlgItemInt(window, IDC_FREQUENCY, static_cast<UINT>(BandFrequencyTable[index / 2 + 1]), FALSE);
  char text[64];
  std::snprintf(text, sizeof text, "%2lf", decibels);
  SetDlgItemTextA(window, IDC_GAIN_DB, text);
}

// A page step: the slot is scaled by the full factor per notification, the
// partner (link mode) moves one page the same way and is scaled alike.
void PageStep(HWND window, int index, int direction) {
  // direction is +1 for page down and -1 for page up: down multiplies the gain by 10^-0.125, about
  // 0.75 (-2.5 dB), up by about 1.33.
  const double factor = std::pow(10.0, -direction * BandPageSize * 0.025);
  const int slot = index + 1;
  BandGainTable[slot] = static_cast<float>(BandGainTable[slot] * factor);
  ShowBandReadOut(window, index, 20.0 * std::log10(BandGainTable[slot]));
  if (LinkChannels == 1) {
    const int partner = PartnerOf(index);
    HWND partnerSlider = SliderTable[partner];
    // The partner steps from its own position, so a difference between the two channels is kept,
    // whereas SetFromThumb makes both equal.
    SetSliderPosition(partnerSlider, SliderPosition(partnerSlider) + direction * BandPageSize);
    BandGainTable[partner + 1] = static_cast<float>(BandGainTable[partner + 1] * factor);
  }
}

// Sets the slot from a thumb position, as a drag does; the partner (link
// mode) takes the same position and gain.
void SetFromThumb(HWND window, int index, int position) {
  const int slot = index + 1;
  BandGainTable[slot] = static_cast<float>(PositionGain(position));
  // The same law in decibels, without a logarithm: position 40 shows 5.
  ShowBandReadOut(window, index, (Centre - position) * 0.5);
  if (LinkChannels == 1) {
    const int partner = PartnerOf(index);
    SetSliderPosition(SliderTable[partner], position);
    BandGainTable[partner + 1] = BandGainTable[slot];
  }
}

void FillTables(HWND window) {
  // Slots 0 and 31 lie outside the thirty band slots; no slider writes them, so they keep unity
  // gain.
  BandGainTable[0] = 1.0f;
  BandGainTable[31] = 1.0f;
  for (int b = 0; b < 16; ++b) BandFrequencyTable[b] = BandCentreFrequencies[b];
  for (int i = 0; i < SliderCount; ++i) SliderTable[i] = GetDlgItem(window, SliderIds[i]);
  for (int i = 0; i < SliderCount; ++i) {
    BandGainTable[i + 1] = 1.0f;
    SendMessageA(SliderTable[i], TBM_SETRANGE, TRUE, MAKELPARAM(0, BandRangeMax));
    SetSliderPosition(SliderTable[i], Centre);
    SendMessageA(SliderTable[i], TBM_SETPAGESIZE, 0, BandPageSize);
    SendMessageA(SliderTable[i], TBM_SETTICFREQ, BandRangeMax / 5, 0);
  }
}

}  // namespace

int InitEqualizerPanel(HWND window) {
  // Each table is requested only if the one before it was obtained, so a null BinBoundaryTable
  // means that some allocation failed. The release then frees whatever exists, since delete[]
  // accepts null.
  SliderTable = platform::NewArray<HWND>(SliderCount);
  BandGainTable = SliderTable ? platform::NewArray<float>(32) : nullptr;
  BandFrequencyTable = BandGainTable ? platform::NewArray<int>(16) : nullptr;
  BinBoundaryTable = BandFrequencyTable ? platform::NewArray<int>(17) : nullptr;
  if (BinBoundaryTable == nullptr) {
    ReleaseEqualizerTables();
    MessageBoxA(nullptr, "Not enough memory for the equalizer's tables.", "Marnivo: Memory Error",
                MB_ICONERROR);
    return 0;
  }
  FillTables(window);

  RebuildGainCurves(StartBlockSamples);
  BuildEngine(window, StartBlockSamples);

  SetDlgItemTextA(window, IDC_STATUS, StatusPushPlayToStart);
  SetDlgItemTextA(window, IDC_FREQUENCY, "/");
  SetDlgItemTextA(window, IDC_GAIN_DB, "/");

  HINSTANCE instance = AppInstance;
  LogoBitmap = static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCE(IDB_LOGO), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  PlayIcon = LoadIconA(instance, MAKEINTRESOURCE(IDI_PLAY));
  StopIcon = LoadIconA(instance, MAKEINTRESOURCE(IDI_STOP));
  SendDlgItemMessageA(window, IDC_START, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(PlayIcon));
  SendDlgItemMessageA(window, IDC_LOGO, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(LogoBitmap));
  return 1;
}

LRESULT OnBandScroll(HWND window, WORD code, WORD thumbPosition, HWND source) {
  if (SliderTable == nullptr) return 0;
  switch (code) {
    case TB_PAGEUP:
    case TB_PAGEDOWN:
    case TB_THUMBTRACK:
    case TB_LINEUP:
    case TB_LINEDOWN:
    case TB_TOP:
    case TB_BOTTOM:
      break;
    default:  // TB_THUMBPOSITION, TB_ENDTRACK: the gain already follows the thumb
      return 0;
  }
  // A source that is not in the table changes no gain.
  for (int i = 0; i < SliderCount; ++i) {
    if (SliderTable[i] != source) continue;
    // Page steps scale the present gain. A drag uses the position sent with the message; the
    // remaining codes ask the slider where its thumb now stands.
    if (code == TB_PAGEUP) PageStep(window, i, -1);
    else if (code == TB_PAGEDOWN) PageStep(window, i, +1);
    else if (code == TB_THUMBTRACK) SetFromThumb(window, i, thumbPosition);
    else SetFromThumb(window, i, SliderPosition(source));
  }
  UpdateGainCurve();
  return 0;
}

LRESULT OnPreampScroll(HWND window, WORD code, WORD thumbPosition, HWND source) {
  // The null test matters because GetDlgItem gives null when the control does not exist, and a
  // null source would then match it.
  if (source == nullptr || source != GetDlgItem(window, IDC_PREAMP)) return 0;
  switch (code) {
    case TB_LINEUP:
    case TB_PAGEUP:
      // Line and page steps both count by one, and the limits keep the percentage within 0 to 200.
      if (PreampPosition > 0) --PreampPosition;
      break;
    case TB_LINEDOWN:
    case TB_PAGEDOWN:
      if (PreampPosition < PreampMax) ++PreampPosition;
      break;
    case TB_THUMBTRACK:
    case TB_THUMBPOSITION:
      // A WORD cannot be negative, so only the upper end needs a limit.
      PreampPosition = thumbPosition <= PreampMax ? thumbPosition : PreampMax;
      break;
    case TB_TOP:
    case TB_BOTTOM:
      PreampPosition = SliderPosition(source);
      break;
    default:
      return 0;
  }
  SetDlgItemInt(window, IDC_PREAMP_PERCENT, static_cast<UINT>(PreampPosition), FALSE);
  ApplyPreampFactor();
  return 0;
}

void ResetBands() {
  if (SliderTable == nullptr) return;
  for (int i = 0; i < SliderCount; ++i) {
    SetSliderPosition(SliderTable[i], Centre);
    // Unity is written directly, the gain PositionGain gives for the centre; the curve is updated
    // once, after all thirty slots are set.
    BandGainTable[i + 1] = 1.0f;
  }
  UpdateGainCurve();
}

// Flips the flag without reading the check box, so the two agree only if they start alike and each
// click arrives here once.
void ToggleLinkChannels() { LinkChannels = LinkChannels == 0 ? 1 : 0; }

void ApplyPreampFactor() {
  // 100 gives a factor of 1, 200 doubles the signal and 0 silences it.
  SetEnginePreampFactor(static_cast<float>(PreampPosition * 0.01));
}

void ReleaseEqualizerTables() {
  delete[] BandFrequencyTable;
  BandFrequencyTable = nullptr;
  delete[] BinBoundaryTable;
  BinBoundaryTable = nullptr;
  delete[] SliderTable;
  SliderTable = nullptr;
  delete[] BandGainTable;
  BandGainTable = nullptr;
}

// Resets only the two values; the thumbs, the gains and the playback device's factor stay as they
// are.
void ResetEqualizerPanelState() {
  LinkChannels = 0;
  PreampPosition = 100;
}
