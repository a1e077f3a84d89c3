// Band tables as the equalizer panel sets them up, for the benchmarks.
#pragma once

#include "dsp/gain_curve.h"

inline void InstallBenchTables() {
  static int frequencies[16] = {0, 25, 40, 63, 100, 160, 250, 400, 630, 1000, 1600, 2500, 4000, 6300, 10000, 16000};
  static float gains[32];
  static int boundaries[17];
  for (int i = 0; i < 32; ++i) gains[i] = 1.0f + 0.03f * static_cast<float>(i % 7);
  gains[0] = gains[31] = 1.0f;
  BandFrequencyTable = frequencies;
  BandGainTable = gains;
  BinBoundaryTable = boundaries;
}
