/*
 * Builds the gain curves for a block size and shows the outcome: a warning box when no curve was
 * built, then the two latency texts.
 */
#include "ui/gain_curve_view.h"

#include "dsp/gain_curve.h"
#include "platform/window/window.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

void RebuildGainCurves(int blockSamples) {
  const GainCurveBuild build = BuildGainCurve(blockSamples);
  if (build.curvesBuilt == 0) {
    MessageBoxA(nullptr,
                "Not enough memory for the equalizer's gain curves.\n"
                "The sound passes through without equalization.",
                "Marnivo: Memory Error", MB_ICONWARNING);
  }
  // Without a main window the curves are still built; only the labels are skipped.
  if (MainWindow != nullptr) {
    SetDlgItemTextA(MainWindow, IDC_BUFFER_LATENCY, build.latencyText);
    SetDlgItemTextA(MainWindow, IDC_TOTAL_LATENCY, build.totalLatencyText);
  }
}
