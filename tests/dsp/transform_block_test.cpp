#include "dsp/transform_block.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/equalize_spectrum.h"
#include "dsp/ring_modulate.h"
#include "plain_fft.h"
#include "test_curves.h"

namespace {

struct Settings {
  SharedFloat preamp{1.0f};
  SharedInt equalizer{1};
  SharedInt linkage{0};
  SharedInt effect{0};
};

struct Block {
  explicit Block(int blockSamples) : samples(blockSamples), work(blockSamples), scratch(blockSamples) {}
  DWORD Run(Settings& s) {
    return TransformBlock(samples.data(), static_cast<int>(samples.size()), work.data(), scratch.data(),
                          s.preamp, s.equalizer, s.linkage, s.effect);
  }
  std::vector<short> samples;
  std::vector<float> work;
  std::vector<float> scratch;
};

std::vector<short> RandomSamples(int count, unsigned seed, int range = 32767) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-range, range);
  std::vector<short> v(count);
  for (short& x : v) x = static_cast<short>(dist(rng));
  return v;
}

// The block path written down plainly in long double, with the plain FFT.
std::vector<short> PlainTransform(const std::vector<short>& in, float preamp) {
  const int count = static_cast<int>(in.size());
  const int n = count / 2;
  std::vector<float> work(count), scratch(count);
  for (int i = 0; i < count; ++i) work[i] = in[i];
  PlainFft(work.data(), n, +1);
  work[0] = work[1] = 0.0f;
  EqualizeSpectrum(work.data(), scratch.data(), n);
  PlainFft(work.data(), n, -1);
  for (int i = 0; i < count; ++i)
    work[i] = static_cast<float>((static_cast<long double>(work[i]) + work[i]) / count);
  std::vector<short> out(count);
  for (int i = 0; i < count; ++i) {
    const long double product = static_cast<long double>(work[i]) * preamp;
    out[i] = static_cast<short>(static_cast<unsigned short>(static_cast<long long>(product)));
  }
  return out;
}

}  // namespace

TEST(TransformBlock, PassThroughIsIdentity) {
  for (int linkage : {0, 1}) {
    Block block(2048);
    block.samples = RandomSamples(2048, 1);
    block.samples[0] = -32768;
    block.samples[1] = 32767;
    const std::vector<short> before = block.samples;
    Settings s;
    s.equalizer = 0;
    s.linkage = linkage;
    block.Run(s);
    EXPECT_EQ(before, block.samples) << "linkage " << linkage;
  }
}

TEST(TransformBlock, MatchesThePlainPathBitForBit) {
  for (int blockSamples : {2048, 16384, 524288}) {
    TestCurves curves(blockSamples / 2);
    std::mt19937 rng(blockSamples);
    std::uniform_real_distribution<float> gain(0.0f, 4.0f);
    for (int e = 2; e < blockSamples / 2; ++e) {
      curves.left()[e] = gain(rng);
      curves.right()[e] = gain(rng);
    }
    Block block(blockSamples);
    block.samples = RandomSamples(blockSamples, 3, 8000);
    const std::vector<short> expected = PlainTransform(block.samples, 1.25f);
    Settings s;
    s.preamp = 1.25f;
    block.Run(s);
    EXPECT_EQ(0, std::memcmp(expected.data(), block.samples.data(), expected.size() * sizeof(short)))
        << blockSamples;
  }
}

// Unity curves: each channel loses its mean and every value is truncated
// toward zero, nothing else; left and right keep their own shapes.
TEST(TransformBlock, UnityCurvesRemoveTheMeanAndTruncate) {
  const int blockSamples = 16384;
  const int frames = blockSamples / 2;
  TestCurves curves(frames);
  Block block(blockSamples);
  // Left: a sine plus 1000; right: a different sine plus -300 with a spike.
  for (int t = 0; t < frames; ++t) {
    block.samples[2 * t] = static_cast<short>(1000 + std::lround(8000 * std::sin(2 * M_PI * 5 * t / frames)));
    block.samples[2 * t + 1] = static_cast<short>(-300 + std::lround(5000 * std::cos(2 * M_PI * 71 * t / frames)));
  }
  block.samples[2 * 100 + 1] = 20000;
  const std::vector<short> in = block.samples;
  double meanL = 0.0, meanR = 0.0;
  for (int t = 0; t < frames; ++t) {
    meanL += in[2 * t];
    meanR += in[2 * t + 1];
  }
  meanL /= frames;
  meanR /= frames;
  Settings s;
  block.Run(s);
  for (int t = 0; t < frames; ++t) {
    const double wantL = std::trunc(in[2 * t] - meanL);
    const double wantR = std::trunc(in[2 * t + 1] - meanR);
    // Float rounding may move a value across an integer: one step at most.
    ASSERT_NEAR(wantL, block.samples[2 * t], 1.0) << "left frame " << t;
    ASSERT_NEAR(wantR, block.samples[2 * t + 1], 1.0) << "right frame " << t;
  }
}

TEST(TransformBlock, ConstantChannelsComeOutSilent) {
  TestCurves curves(1024);
  Block block(2048);
  for (int t = 0; t < 1024; ++t) {
    block.samples[2 * t] = 12345;
    block.samples[2 * t + 1] = -32768;
  }
  Settings s;
  block.Run(s);
  for (short x : block.samples) ASSERT_EQ(0, x);
}

// The conversion back with the preamp, equalizer off so the values are known.
TEST(TransformBlock, ConversionBackWrapsAndTruncatesTowardZero) {
  struct Case {
    short in;
    float preamp;
    short out;
  };
  const Case cases[] = {
      {20000, 2.0f, -25536},  // 40000
      {16384, 2.0f, -32768},  // 32768
      {-16384, 2.0f, -32768}, // -32768 stays
      {32767, 2.0f, -2},      // 65534
      {-32768, 2.0f, 0},      // -65536
      {-1, 0.7f, 0},          // -0.7
      {1, 1.9999f, 1},        // 1.9999
      {-3, 0.5f, -1},         // -1.5
      {3, 0.5f, 1},           // 1.5
      {7, 0.0f, 0},
  };
  Block block(2048);
  for (const Case& c : cases) {
    std::fill(block.samples.begin(), block.samples.end(), c.in);
    Settings s;
    s.equalizer = 0;
    s.preamp = c.preamp;
    block.Run(s);
    EXPECT_EQ(c.out, block.samples[0]) << c.in << " * " << c.preamp;
    EXPECT_EQ(c.out, block.samples[2047]) << c.in << " * " << c.preamp;
  }
}

// Processed values that leave the 16-bit range, made with the equalizer on:
// a constant channel would be removed with bin 0, so both channels alternate
// (bin n/2, gain 1); the preamps put the products half-way between integers,
// clear of the transforms' rounding.
TEST(TransformBlock, ProcessedValuesWrapModulo65536) {
  struct Case {
    short in;
    float preamp;
    short out;
  };
  const Case cases[] = {
      {16384, 2.00003f, -32768},  // 32768.49
      {-16385, 2.00003f, 32766},  // -32770.49
      {16384, 4.00003f, 0},       // 65536.49
      {20000, 2.000025f, -25536}, // 40000.5
  };
  TestCurves curves(1024);
  for (const Case& c : cases) {
    Block block(2048);
    for (int t = 0; t < 1024; ++t) {
      const short v = t % 2 == 0 ? c.in : static_cast<short>(-c.in);
      block.samples[2 * t] = v;
      block.samples[2 * t + 1] = v;
    }
    Settings s;
    s.preamp = c.preamp;
    block.Run(s);
    EXPECT_EQ(c.out, block.samples[0]) << c.in << " * " << c.preamp;
    EXPECT_EQ(c.out, block.samples[1]) << c.in << " * " << c.preamp;
  }
}

TEST(TransformBlock, RingModulationMultipliesFramesByTheCarrier) {
  CarrierPhase = 0.0;
  Block block(16384);
  std::fill(block.samples.begin(), block.samples.end(), static_cast<short>(10000));
  Settings s;
  s.equalizer = 0;
  s.effect = 1;
  block.Run(s);
  EXPECT_EQ(0, block.samples[0]);
  EXPECT_EQ(0, block.samples[1]);
  EXPECT_NEAR(0.96819f, block.work[2] / 10000.0f, 1e-5);
  EXPECT_EQ(block.work[2], block.work[3]);
  EXPECT_EQ(9681, block.samples[2]);
  EXPECT_EQ(14939.676455013927, CarrierPhase);

  // Off: the phase freezes; on again: the carrier resumes from it.
  s.effect = 0;
  block.Run(s);
  EXPECT_EQ(14939.676455013927, CarrierPhase);
  s.effect = 1;
  std::fill(block.samples.begin(), block.samples.end(), static_cast<short>(10000));
  block.Run(s);
  const float expected = static_cast<float>(sinl(static_cast<long double>(14939.676455013927)) * 10000.0L);
  EXPECT_EQ(expected, block.work[0]);
  CarrierPhase = 0.0;
}
