#include "dsp/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <vector>

#include "fft_compare.h"
#include "plain_fft.h"
#include "platform/kernel/fault_injection.h"

TEST(Fft, PreparedIsBitIdenticalToPlainLoops) {
  ASSERT_EQ(1, PrepareFft(16384));
  EXPECT_EQ(1, PrepareFft(524288 / 2));
  EXPECT_EQ(1, FftPrepared());
  ExpectIdenticalToPlain(true);
}

TEST(Fft, SizeOneLeavesDataUnchanged) {
  float data[2] = {3.25f, -7.5f};
  ForwardFft(data, 1);
  EXPECT_EQ(3.25f, data[0]);
  EXPECT_EQ(-7.5f, data[1]);
  InverseFft(data, 1);
  EXPECT_EQ(3.25f, data[0]);
  EXPECT_EQ(-7.5f, data[1]);
}

TEST(Fft, SizeTwoIsSumAndDifference) {
  float data[4] = {1.0f, 2.0f, 3.0f, 5.0f};
  ForwardFft(data, 2);
  EXPECT_EQ(4.0f, data[0]);
  EXPECT_EQ(7.0f, data[1]);
  EXPECT_EQ(-2.0f, data[2]);
  EXPECT_EQ(-3.0f, data[3]);
}

TEST(Fft, ImpulseGivesOneEverywhere) {
  const int n = 1024;
  std::vector<float> data(2 * n, 0.0f);
  data[0] = 1.0f;
  ForwardFft(data.data(), n);
  for (int k = 0; k < n; ++k) {
    EXPECT_EQ(1.0f, data[2 * k]) << k;
    EXPECT_EQ(0.0f, data[2 * k + 1]) << k;
  }
}

// The exponent of ForwardFft is positive: e^(+i w t) lands on bin n - k0.
TEST(Fft, ComplexExponentialsLandOnTheirBins) {
  const int n = 16;
  struct Case {
    int direction;  // sign of the exponent in the input
    int bin;
  };
  for (Case c : {Case{+1, 13}, Case{-1, 3}}) {
    std::vector<float> data(2 * n);
    for (int t = 0; t < n; ++t) {
      const double angle = c.direction * 2.0 * M_PI * 3 * t / n;
      data[2 * t] = static_cast<float>(std::cos(angle));
      data[2 * t + 1] = static_cast<float>(std::sin(angle));
    }
    ForwardFft(data.data(), n);
    for (int k = 0; k < n; ++k) {
      const float expected = k == c.bin ? 16.0f : 0.0f;
      EXPECT_NEAR(expected, data[2 * k], 1e-4) << "bin " << k;
      EXPECT_NEAR(0.0f, data[2 * k + 1], 1e-4) << "bin " << k;
    }
  }
}

TEST(Fft, RealCosineGivesHalfNAtBothMirrors) {
  for (int n : {64, 8192}) {
    const int k0 = n / 8 + 3;
    std::vector<float> data(2 * n, 0.0f);
    for (int t = 0; t < n; ++t)
      data[2 * t] = static_cast<float>(std::cos(2.0 * M_PI * k0 * t / n));
    ForwardFft(data.data(), n);
    double leak = 0.0;
    for (int k = 0; k < n; ++k) {
      const double magnitude = std::hypot(data[2 * k], data[2 * k + 1]);
      if (k == k0 || k == n - k0)
        EXPECT_NEAR(n / 2.0, magnitude, n * 1e-5) << "n " << n << " bin " << k;
      else
        leak = std::max(leak, magnitude);
    }
    EXPECT_LT(leak, n * 1e-5) << "n " << n;
  }
}

TEST(Fft, ConstantSignalHasExactlyZeroOutsideBinZero) {
  const int n = 4096;
  std::vector<float> data(2 * n);
  for (int t = 0; t < n; ++t) {
    data[2 * t] = 1234.0f;
    data[2 * t + 1] = -77.0f;
  }
  ForwardFft(data.data(), n);
  EXPECT_EQ(1234.0f * n, data[0]);
  EXPECT_EQ(-77.0f * n, data[1]);
  for (int f = 2; f < 2 * n; ++f) ASSERT_EQ(0.0f, data[f]) << f;
}

TEST(Fft, ForwardThenInverseMultipliesByN) {
  for (int n : {16, 1024, 262144}) {
    std::vector<float> data = RandomPoints(n, 99);
    const std::vector<float> original = data;
    ForwardFft(data.data(), n);
    InverseFft(data.data(), n);
    double worst = 0.0;
    for (size_t i = 0; i < data.size(); ++i)
      worst = std::max(worst, static_cast<double>(std::abs(data[i] / n - original[i])));
    // Relative to the signal's scale (32768), the error stays near float rounding.
    EXPECT_LT(worst / 32768.0, n == 16 ? 1e-6 : 1e-4) << "n " << n;
  }
}

// Against a direct DFT of the same sign convention, in double.
TEST(Fft, MatchesDirectTransform) {
  for (int n : {4, 32, 256}) {
    std::vector<float> data = RandomPoints(n, 5);
    std::vector<std::complex<double>> x(n);
    for (int t = 0; t < n; ++t) x[t] = {data[2 * t], data[2 * t + 1]};
    ForwardFft(data.data(), n);
    for (int k = 0; k < n; ++k) {
      std::complex<double> sum = 0.0;
      for (int t = 0; t < n; ++t)
        sum += x[t] * std::polar(1.0, 2.0 * M_PI * static_cast<double>(t) * k / n);
      EXPECT_NEAR(sum.real(), data[2 * k], 32768.0 * n * 1e-6) << n << " " << k;
      EXPECT_NEAR(sum.imag(), data[2 * k + 1], 32768.0 * n * 1e-6) << n << " " << k;
    }
  }
}
