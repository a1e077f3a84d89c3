#include "dsp/equalize_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <random>
#include <vector>

#include "dsp/fft.h"
#include "dsp/gain_curve.h"
#include "test_curves.h"

namespace {

// The whole frequency-domain path on two real channels: pack, transform,
// spectrum stage, inverse, scale by 1/n.
void Equalize(std::vector<float>& left, std::vector<float>& right) {
  const int n = static_cast<int>(left.size());
  std::vector<float> work(2 * n), scratch(2 * n);
  for (int t = 0; t < n; ++t) {
    work[2 * t] = left[t];
    work[2 * t + 1] = right[t];
  }
  ForwardFft(work.data(), n);
  work[0] = work[1] = 0.0f;
  EqualizeSpectrum(work.data(), scratch.data(), n);
  InverseFft(work.data(), n);
  for (int t = 0; t < n; ++t) {
    left[t] = work[2 * t] / n;
    right[t] = work[2 * t + 1] / n;
  }
}

std::vector<float> Sine(int n, int k0, float amplitude) {
  std::vector<float> v(n);
  for (int t = 0; t < n; ++t)
    v[t] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * k0 * t / n));
  return v;
}

double MaxAbs(const std::vector<float>& v) {
  double m = 0.0;
  for (float x : v) m = std::max(m, static_cast<double>(std::abs(x)));
  return m;
}

// Per-bin gains as the stage applies them: a spectrum of ones in every bin
// (but 0) comes out, on the real part of bin k, as gL(k) + 0.
std::vector<float> EffectiveLeftGains(int n) {
  std::vector<float> work(2 * n), scratch(2 * n);
  for (int k = 1; k < n; ++k) work[2 * k] = 1.0f;
  EqualizeSpectrum(work.data(), scratch.data(), n);
  return work;
}

}  // namespace

TEST(EqualizeSpectrum, UnityCurvesLeaveTheSpectrumUnchanged) {
  for (int n : {2, 16, 8192}) {
    TestCurves curves(n);
    std::mt19937 rng(n);
    std::uniform_real_distribution<float> dist(-1e6f, 1e6f);
    std::vector<float> work(2 * n), scratch(2 * n);
    for (float& x : work) x = dist(rng);
    work[0] = work[1] = 0.0f;
    const std::vector<float> before = work;
    EqualizeSpectrum(work.data(), scratch.data(), n);
    for (int f = 0; f < 2 * n; ++f)
      ASSERT_NEAR(before[f], work[f], 1e6 * 2e-7) << "n " << n << " float " << f;
  }
}

// Each case: which channel carries a sine, the gains at its bin, and the
// expected amplitude of both outputs.
TEST(EqualizeSpectrum, GainsActOnTheirOwnChannelOnly) {
  const int n = 1024;
  const int k0 = 37;
  struct Case {
    bool sineOnLeft;
    float gL, gR;
    double leftAmplitude, rightAmplitude;
  };
  const Case cases[] = {
      {true, 2.0f, 1.0f, 2000.0, 0.0},
      {false, 1.0f, 0.5f, 0.0, 500.0},
      {true, 1.0f, 0.0f, 1000.0, 0.0},
      {false, 0.0f, 1.0f, 0.0, 1000.0},
  };
  for (const Case& c : cases) {
    TestCurves curves(n);
    curves.left()[GainEntryOfBin(k0)] = c.gL;
    curves.right()[GainEntryOfBin(k0)] = c.gR;
    std::vector<float> left = c.sineOnLeft ? Sine(n, k0, 1000.0f) : std::vector<float>(n, 0.0f);
    std::vector<float> right = c.sineOnLeft ? std::vector<float>(n, 0.0f) : Sine(n, k0, 1000.0f);
    Equalize(left, right);
    EXPECT_NEAR(c.leftAmplitude, MaxAbs(left), 0.01) << c.sineOnLeft << " " << c.gL << " " << c.gR;
    EXPECT_NEAR(c.rightAmplitude, MaxAbs(right), 0.01) << c.sineOnLeft << " " << c.gL << " " << c.gR;
  }
}

TEST(EqualizeSpectrum, ZeroLeftCurveSilencesLeftAndKeepsRight) {
  const int n = 4096;
  TestCurves curves(n);
  for (int e = 2; e < n; ++e) curves.left()[e] = 0.0f;
  std::vector<float> left = Sine(n, 100, 3000.0f);
  std::vector<float> right = Sine(n, 333, 2000.0f);
  const std::vector<float> rightBefore = right;
  Equalize(left, right);
  EXPECT_LT(MaxAbs(left), 0.01);  // float rounding of the inverse transform only
  for (int t = 0; t < n; ++t) ASSERT_NEAR(rightBefore[t], right[t], 2e-3) << t;
}

// Bin n/2 (alternating signs) is scaled by its own gains: the left by gL, the
// right by gR.
TEST(EqualizeSpectrum, BinHalfNIsScaledByItsOwnGains) {
  for (int n : {4, 1024}) {
    TestCurves curves(n);
    curves.left()[GainEntryOfBin(n / 2)] = 3.0f;
    curves.right()[GainEntryOfBin(n / 2)] = 0.25f;
    std::vector<float> left(n), right(n);
    for (int t = 0; t < n; ++t) {
      left[t] = t % 2 == 0 ? 100.0f : -100.0f;
      right[t] = t % 2 == 0 ? -40.0f : 40.0f;
    }
    Equalize(left, right);
    for (int t = 0; t < n; ++t) {
      ASSERT_NEAR(t % 2 == 0 ? 300.0f : -300.0f, left[t], 1e-3) << "n " << n << " t " << t;
      ASSERT_NEAR(t % 2 == 0 ? -10.0f : 10.0f, right[t], 1e-3) << "n " << n << " t " << t;
    }
  }
}

// Two points: bin 1 is bin n/2 and the curves hold no entry, so both channels
// pass with gain 1.
TEST(EqualizeSpectrum, TwoPointsPassUnchanged) {
  TestCurves curves(2, 9.0f);
  float work[4] = {0.0f, 0.0f, 3.5f, -2.25f};
  float scratch[4];
  EqualizeSpectrum(work, scratch, 2);
  EXPECT_EQ(0.0f, work[0]);
  EXPECT_EQ(0.0f, work[1]);
  EXPECT_EQ(3.5f, work[2]);
  EXPECT_EQ(-2.25f, work[3]);
}

TEST(EqualizeSpectrum, NoBinReadsEntryZeroOrOne) {
  for (int n : {4, 8, 1024, 262144}) {
    TestCurves curves(n);  // entries 0 and 1 are NaN
    const std::vector<float> out = EffectiveLeftGains(n);
    for (float x : out) ASSERT_FALSE(std::isnan(x)) << "n " << n;
  }
  EXPECT_EQ(2, GainEntryOfBin(1));
}

TEST(EqualizeSpectrum, NullCurvesMeanUnityGains) {
  TestCurves curves(64, 5.0f);
  LeftGainCurve = nullptr;
  RightGainCurve = nullptr;
  const std::vector<float> out = EffectiveLeftGains(64);
  for (int k = 1; k < 64; ++k) EXPECT_EQ(1.0f, out[2 * k]) << k;
}

// The bin-to-entry rule against the curve UpdateGainCurve builds: with one
// band raised, the bins that receive the band's full gain include one within
// a bin of the band's centre frequency. Bands whose control point an empty
// segment shadows (band 1 at 2048 samples: entries 1 and 2 are both 2) have
// no entry of their own and are left out.
TEST(EqualizeSpectrum, BandGainLandsWithinOneBinOfItsCentre) {
  int frequencies[16];
  std::copy(std::begin(BandCentreFrequencies), std::end(BandCentreFrequencies), frequencies);
  float gains[32];
  int boundaries[17];
  BandFrequencyTable = frequencies;
  BandGainTable = gains;
  BinBoundaryTable = boundaries;
  for (int blockSamples : {2048, 16384, 524288}) {
    const int n = blockSamples / 2;
    for (int b = 1; b <= 15; ++b) {
      for (float& g : gains) g = 1.0f;
      gains[2 * b - 1] = 2.0f;
      BuildGainCurve(blockSamples);
      if (boundaries[b] == boundaries[b + 1]) {
        EXPECT_TRUE(blockSamples == 2048 && b == 1) << blockSamples << " band " << b;
        continue;
      }
      const std::vector<float> out = EffectiveLeftGains(n);
      const double centre = static_cast<double>(frequencies[b]) * n / 44100.0;
      const long centreBin = std::lround(centre);
      bool found = false;
      for (long k = std::max(1L, centreBin - 1); k <= std::min<long>(n / 2, centreBin + 1); ++k)
        found = found || out[2 * k] == 2.0f;
      EXPECT_TRUE(found) << blockSamples << " band " << b << " centre bin " << centreBin;
    }
  }
  delete[] LeftGainCurve;
  delete[] RightGainCurve;
  LeftGainCurve = RightGainCurve = nullptr;
  BandFrequencyTable = nullptr;
  BandGainTable = nullptr;
  BinBoundaryTable = nullptr;
}
