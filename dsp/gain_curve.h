// The band tables and the per-bin gain curves, and the two operations that
// turn the 30 band gains into the curves.
//
// Tables (process-wide; allocated and filled by the user interface's
// InitEqualizerPanel with new (std::nothrow), released by the main window at
// shutdown; here only declared and defined as null pointers):
//   BandFrequencyTable  int[16]: entries 1..15 are the band centres in Hz
//                       (25 ... 16000); entry 0 is unused.
//   BandGainTable       float[32]: linear gains; slot 0 and 31 are 1.0, left
//                       band b in slot 2b-1, right band b in slot 2b.
//   BinBoundaryTable    int[17]: the curve entries of the 17 control points,
//                       filled by BuildGainCurve.
// All three are touched on the user-interface thread only.
//
// Curves: LeftGainCurve and RightGainCurve hold n = BlockSamples / 2 entries
// each; entries 2..n-1 are written by UpdateGainCurve, entries 0 and 1 hold no
// value (they stay 0). The user-interface thread writes them while the capture
// worker reads them through EqualizeSpectrum: each entry is a SharedFloat,
// read and written whole. The pointers themselves change only in
// BuildGainCurve, which runs while no block can be in the transform; they are
// null before the first BuildGainCurve and after a failed allocation (then the
// spectrum stage uses gain 1.0 everywhere).
#pragma once

#include "dsp/shared_value.h"

// What BandFrequencyTable holds once the equalizer panel has filled it.
inline constexpr int BandCentreFrequencies[16] = {0,   25,   40,   63,   100,  160,  250,   400,
                                                  630, 1000, 1600, 2500, 4000, 6300, 10000, 16000};

extern int* BandFrequencyTable;
extern float* BandGainTable;
extern int* BinBoundaryTable;
extern SharedFloat* LeftGainCurve;
extern SharedFloat* RightGainCurve;

// Number of entries of each curve (n), 0 while the curves are null.
int GainCurveEntries();

// What BuildGainCurve did, for the user interface to show: whether both
// curves exist, and the block's latency figures ("%3.4f" seconds): its
// playing time / 2 (label 1029) and half of that (label 1037).
struct GainCurveBuild {
  int curvesBuilt = 0;  // 1: both curves made; 0: memory ran out, both null
  char latencyText[32] = {};
  char totalLatencyText[32] = {};
};

// Replaces both curves with new ones of BlockSamples / 2 entries, fills
// BinBoundaryTable for that size and runs UpdateGainCurve. Needs
// BandFrequencyTable, BandGainTable and BinBoundaryTable. User-interface
// thread, only while no block can be in the transform (before the engine is
// built, or after StopEngine). Shows nothing: the caller tells the user.
//
// When memory for a curve runs out, both curves become null (the old ones are
// released, never left where the capture worker could read them), and the
// sound passes with unity gains until a later BuildGainCurve succeeds.
// Boundaries and latency texts are made either way.
GainCurveBuild BuildGainCurve(int blockSamples);

// Rewrites both curves from BandGainTable and BinBoundaryTable: piecewise
// linear between the control points, every entry 2..n-1 once. Does nothing
// while the curves are null. User-interface thread; allocates nothing.
void UpdateGainCurve();
