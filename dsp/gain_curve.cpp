#include "dsp/gain_curve.h"

#include <new>

#include "dsp/latency_text.h"
#include "platform/kernel/fault_injection.h"

int* BandFrequencyTable = nullptr;
float* BandGainTable = nullptr;
int* BinBoundaryTable = nullptr;
SharedFloat* LeftGainCurve = nullptr;
SharedFloat* RightGainCurve = nullptr;

namespace {

int CurveEntries = 0;

constexpr int kBands = 15;

void FillBoundaries(int n) {
  BinBoundaryTable[0] = 2;
  for (int b = 1; b <= kBands; ++b) {
    const long long product = static_cast<long long>(n - 2) * BandFrequencyTable[b];
    BinBoundaryTable[b] = static_cast<int>(static_cast<long double>(product) / 44100 + 2.0L);
  }
  BinBoundaryTable[kBands + 1] = n;
}

// Control value j of a channel: the unity ends at 0 and 16, band j between.
float ControlValue(int j, int channel) {
  if (j == 0) return BandGainTable[0];
  if (j == kBands + 1) return BandGainTable[31];
  return BandGainTable[2 * j - 1 + channel];
}

}  // namespace

int GainCurveEntries() { return CurveEntries; }

GainCurveBuild BuildGainCurve(int blockSamples) {
  GainCurveBuild build;
  SharedFloat* oldLeft = LeftGainCurve;
  SharedFloat* oldRight = RightGainCurve;
  LeftGainCurve = nullptr;
  RightGainCurve = nullptr;
  CurveEntries = 0;
  delete[] oldLeft;
  delete[] oldRight;

  const int n = blockSamples / 2;
  SharedFloat* left = platform::NewArray<SharedFloat>(n);
  SharedFloat* right = left != nullptr ? platform::NewArray<SharedFloat>(n) : nullptr;
  if (right == nullptr) {
    delete[] left;
  } else {
    LeftGainCurve = left;
    RightGainCurve = right;
    CurveEntries = n;
    build.curvesBuilt = 1;
  }

  if (BinBoundaryTable != nullptr && BandFrequencyTable != nullptr) FillBoundaries(n);

  FormatLatency(build.latencyText, sizeof build.latencyText, blockSamples, 0.5);
  FormatLatency(build.totalLatencyText, sizeof build.totalLatencyText, blockSamples, 0.25);

  UpdateGainCurve();
  return build;
}

void UpdateGainCurve() {
  SharedFloat* left = LeftGainCurve;
  SharedFloat* right = RightGainCurve;
  if (left == nullptr || right == nullptr || BinBoundaryTable == nullptr || BandGainTable == nullptr)
    return;
  // Boundaries made for another size than the curves (a table that was
  // missing at build time) would write past the curves' end.
  if (BinBoundaryTable[kBands + 1] != CurveEntries) return;
  for (int j = 0; j <= kBands; ++j) {
    const int lo = BinBoundaryTable[j];
    const int hi = BinBoundaryTable[j + 1];
    const int d = hi - lo;
    if (d <= 0) continue;
    const float p0L = ControlValue(j, 0);
    const float p0R = ControlValue(j, 1);
    const float slopeL =
        static_cast<float>((static_cast<long double>(ControlValue(j + 1, 0)) - p0L) / d);
    const float slopeR =
        static_cast<float>((static_cast<long double>(ControlValue(j + 1, 1)) - p0R) / d);
    const long double sL = slopeL;
    const long double sR = slopeR;
    long double x = 0.0L;  // e - lo; counting in long double is exact here
    for (int e = lo; e < hi; ++e) {
      left[e].store(static_cast<float>(sL * x + p0L));
      right[e].store(static_cast<float>(sR * x + p0R));
      x += 1.0L;
    }
  }
}
