// The carrier where the certificate has to say no: one-frame blocks whose
// product sinl(x) * b lies within a hair of a float rounding boundary (or on
// it, after the 64-bit rounding), and phases next to zeros of the sine.
// Every path must give the plain loop's bits there, and a carrier that lost
// bits (a double sine, or the product rounded to double first) must not.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/carrier.h"
#include "dsp/fp_state.h"
#include "dsp/ring_modulate.h"
#include "dsp/simd_path.h"

namespace {

struct Frame {
  double phase;  // the block's carrier phase; its one frame has x = phase
  float left, right;
};

// The plain loop's frame, and two carriers that each lose bits.
enum class Carrier { Plain, DoubleSine, DoubleProduct };

void Modulate(Carrier carrier, const Frame& f, float out[2]) {
  const ScopedFpState fp;
  const long double s = sinl(static_cast<long double>(f.phase));
  const float in[2] = {f.left, f.right};
  for (int c = 0; c < 2; ++c) {
    switch (carrier) {
      case Carrier::Plain: out[c] = static_cast<float>(s * in[c]); break;
      case Carrier::DoubleSine: out[c] = static_cast<float>(std::sin(f.phase) * static_cast<double>(in[c])); break;
      case Carrier::DoubleProduct: out[c] = static_cast<float>(static_cast<double>(s * in[c])); break;
    }
  }
}

// Phases whose sinl times a 16-bit sample b falls next to the midpoint of
// two floats: from a random target, the midpoint M nearest to it, the
// double phases around asin(M / b), the one that lands closest.
std::vector<Frame> NearMidpoints(int count, std::mt19937& rng) {
  const ScopedFpState fp;
  std::uniform_real_distribution<double> carrier(0.05, 0.999);
  std::uniform_int_distribution<int> sample(1, 32767);
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i) {
    const int b = i % 7 == 0 ? 1 : sample(rng);
    const double target = carrier(rng) * b;
    int e = 0;
    std::frexp(target, &e);  // target in [2^(e-1), 2^e): floats 2^(e-24) apart
    const double spacing = std::ldexp(1.0, e - 24);
    const long double mid = (std::floor(target / spacing) + 0.5L) * spacing;
    const double around = static_cast<double>(asinl(mid / b));
    double best = around;
    long double bestDistance = INFINITY;
    double phase = around;
    for (int k = 0; k < 64; ++k) phase = std::nextafter(phase, -INFINITY);
    for (int k = 0; k < 128; ++k, phase = std::nextafter(phase, INFINITY)) {
      const long double distance = fabsl(sinl(static_cast<long double>(phase)) * b - mid);
      if (distance < bestDistance) {
        bestDistance = distance;
        best = phase;
      }
    }
    // The other quadrants of the same sine: pi - x, and both signs.
    const double phases[] = {best, -best, static_cast<double>(3.14159265358979323846L - best)};
    const double chosen = phases[i % 3];
    const float fb = static_cast<float>(i % 2 == 0 ? b : -b);
    frames.push_back(i % 5 == 0 ? Frame{chosen, fb, 1000.0f} : Frame{chosen, 1000.0f, fb});
  }
  return frames;
}

// The doubles nearest to multiples of pi, with zero, unit and full-scale
// samples: the sine there is tiny and its sign is all a zero sample keeps.
std::vector<Frame> NearZerosOfTheSine() {
  std::vector<Frame> frames;
  const float samples[][2] = {{0.0f, -0.0f}, {-0.0f, 1.0f}, {32767.0f, -32768.0f}, {1.0f, 0.0f}};
  for (int k = -300; k <= 300; ++k) {
    const double x = static_cast<double>(k * 3.14159265358979323846264338327950288L);
    for (const double phase : {x, std::nextafter(x, -INFINITY), std::nextafter(x, INFINITY)}) {
      for (const auto& s : samples) frames.push_back(Frame{phase, s[0], s[1]});
    }
  }
  return frames;
}

std::vector<SimdPath> PathsOfThisCpu() {
  std::vector<SimdPath> paths{SimdPath::X87};
  if (ActiveSimdPath() != SimdPath::X87) paths.push_back(SimdPath::Avx2);
  if (ActiveSimdPath() == SimdPath::Avx512) paths.push_back(SimdPath::Avx512);
  return paths;
}

bool Same(const float a[2], const float b[2]) { return std::memcmp(a, b, 2 * sizeof(float)) == 0; }

// The frame as the first of a block of eight (a whole vector), the other
// seven plain 16-bit frames, through the plain loop and through a path.
constexpr int kBlockFrames = 8;

void PlainBlock(const Frame& f, float* out) {
  const ScopedFpState fp;
  const long double phase = f.phase;
  for (int t = 0; t < kBlockFrames; ++t) {
    const long double s = sinl(phase + static_cast<long double>(t) * CarrierStep);
    out[2 * t] = static_cast<float>(s * out[2 * t]);
    out[2 * t + 1] = static_cast<float>(s * out[2 * t + 1]);
  }
}

void FillBlock(const Frame& f, float* block) {
  for (int i = 0; i < 2 * kBlockFrames; ++i) block[i] = static_cast<float>(1000 + 37 * i);
  block[0] = f.left;
  block[1] = f.right;
}

TEST(CarrierBoundary, EveryPathGivesThePlainBitsWhereTheCertificateCannotDecide) {
  std::mt19937 rng(99);
  std::vector<Frame> frames = NearMidpoints(3000, rng);
  const std::vector<Frame> zeros = NearZerosOfTheSine();
  frames.insert(frames.end(), zeros.begin(), zeros.end());
  for (const SimdPath path : PathsOfThisCpu()) {
    int sinlFrames = 0, wrong = 0;
    for (const Frame& f : frames) {
      float expected[2 * kBlockFrames], got[2 * kBlockFrames];
      FillBlock(f, expected);
      FillBlock(f, got);
      PlainBlock(f, expected);
      sinlFrames += ModulateByCarrier(path, got, kBlockFrames, f.phase);
      if (std::memcmp(expected, got, sizeof got) != 0) {
        ++wrong;
        ADD_FAILURE() << SimdPathName(path) << " phase " << f.phase << " samples " << f.left << ", " << f.right
                      << ": " << expected[0] << ", " << expected[1] << " expected, " << got[0] << ", " << got[1];
      }
      if (wrong > 10) return;
    }
    // The first frames were chosen to be undecidable: most must have gone to
    // sinl (and few of the others).
    std::printf("[ carrier  ] %s: %d sinl frames in %zu blocks led by a frame near a boundary\n",
                SimdPathName(path), sinlFrames, frames.size());
    EXPECT_GT(sinlFrames, static_cast<int>(frames.size()) / 2) << SimdPathName(path);
    EXPECT_LT(sinlFrames, static_cast<int>(frames.size()) * 2) << SimdPathName(path);
  }
}

TEST(CarrierBoundary, TheseFramesCatchACarrierThatLostBits) {
  std::mt19937 rng(99);
  const std::vector<Frame> frames = NearMidpoints(3000, rng);
  for (const Carrier lossy : {Carrier::DoubleSine, Carrier::DoubleProduct}) {
    int differ = 0;
    for (const Frame& f : frames) {
      float expected[2], got[2];
      Modulate(Carrier::Plain, f, expected);
      Modulate(lossy, f, got);
      differ += Same(expected, got) ? 0 : 1;
    }
    std::printf("[ carrier  ] lossy carrier %d: %d of %zu frames differ\n", static_cast<int>(lossy), differ,
                frames.size());
    EXPECT_GT(differ, 100) << "carrier " << static_cast<int>(lossy);
  }
}

}  // namespace
