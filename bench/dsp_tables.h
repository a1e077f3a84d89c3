// Band tables as the equalizer panel sets them up, for the benchmarks.
#pragma once

#include <algorithm>
#include <iterator>

#include "dsp/gain_curve.h"

inline void InstallBenchTables() {
  static int frequencies[16];
  std::copy(std::begin(BandCentreFrequencies), std::end(BandCentreFrequencies), frequencies);
  static float gains[32];
  static int boundaries[17];
  for (int i = 0; i < 32; ++i) gains[i] = 1.0f + 0.03f * static_cast<float>(i % 7);
  gains[0] = gains[31] = 1.0f;
  BandFrequencyTable = frequencies;
  BandGainTable = gains;
  BinBoundaryTable = boundaries;
}
