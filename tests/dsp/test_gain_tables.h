// Test helper: the three band tables as the equalizer panel allocates and
// fills them (band centres, unity gains, boundaries zero) for the life of the
// object. Afterwards the tables and any curves BuildGainCurve made are
// released and every pointer is null again.
#pragma once

#include <algorithm>
#include <iterator>

#include "dsp/gain_curve.h"

class TestGainTables {
 public:
  TestGainTables() {
    BandFrequencyTable = new int[16];
    std::copy(std::begin(BandCentreFrequencies), std::end(BandCentreFrequencies), BandFrequencyTable);
    BandGainTable = new float[32];
    std::fill(BandGainTable, BandGainTable + 32, 1.0f);
    BinBoundaryTable = new int[17]();
  }
  ~TestGainTables() {
    delete[] LeftGainCurve;
    delete[] RightGainCurve;
    LeftGainCurve = RightGainCurve = nullptr;
    delete[] BandFrequencyTable;
    delete[] BandGainTable;
    delete[] BinBoundaryTable;
    BandFrequencyTable = nullptr;
    BandGainTable = nullptr;
    BinBoundaryTable = nullptr;
  }
  TestGainTables(const TestGainTables&) = delete;
  TestGainTables& operator=(const TestGainTables&) = delete;
};
