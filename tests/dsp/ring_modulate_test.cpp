// RingModulate against the plain sinl loop it replaces (the oracle below),
// byte for byte, on every SIMD path the CPU has, over long runs of the
// carrier's phase and hostile samples and floating-point states.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "dsp/carrier.h"
#include "dsp/fp_state.h"
#include "dsp/ring_modulate.h"
#include "dsp/simd_path.h"
#include "x87_control.h"

namespace {

// The plain loop: a sinl per frame, the argument and the products in
// extended precision. Advances phase as RingModulate advances CarrierPhase.
void Oracle(std::vector<float>& buffer, double& phase) {
  const ScopedFpState fp;
  const long double start = phase;
  const int count = static_cast<int>(buffer.size());
  for (int t = 0; t < count / 2; ++t) {
    const long double s = sinl(start + static_cast<long double>(t) * CarrierStep);
    buffer[2 * t] = static_cast<float>(s * buffer[2 * t]);
    buffer[2 * t + 1] = static_cast<float>(s * buffer[2 * t + 1]);
  }
  phase = static_cast<double>(start + static_cast<long double>(count) * CarrierAdvancePerSample);
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

int FirstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0) return static_cast<int>(i);
  return -1;
}

std::vector<SimdPath> PathsOfThisCpu() {
  std::vector<SimdPath> paths{SimdPath::X87};
  if (ActiveSimdPath() != SimdPath::X87) paths.push_back(SimdPath::Avx2);
  if (ActiveSimdPath() == SimdPath::Avx512) paths.push_back(SimdPath::Avx512);
  return paths;
}

float FromBits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Kinds of samples: what the block path gives (16-bit integers), and what
// the function must survive all the same.
enum class Samples { Random16Bit, Silence, UnitAndFullScale, Subnormal, Wide, Special };

std::vector<float> MakeSamples(Samples kind, int count, std::mt19937& rng) {
  std::vector<float> v(static_cast<size_t>(count));
  std::uniform_int_distribution<int> i16(-32768, 32767);
  std::uniform_int_distribution<std::uint32_t> bits;
  for (int i = 0; i < count; ++i) {
    float& x = v[static_cast<size_t>(i)];
    switch (kind) {
      case Samples::Random16Bit: x = static_cast<float>(i16(rng)); break;
      case Samples::Silence: x = (i % 3 == 0) ? -0.0f : 0.0f; break;
      case Samples::UnitAndFullScale: {
        const float table[] = {1.0f, -1.0f, 32767.0f, -32768.0f, 0.0f, -0.0f, 2.0f, -32767.0f};
        x = table[bits(rng) % 8];
        break;
      }
      case Samples::Subnormal: x = FromBits((bits(rng) & 0x807FFFFFu) | (i % 5 == 0 ? 1u : 0u)); break;
      case Samples::Wide: x = FromBits(bits(rng) & 0xFF7FFFFFu); break;  // any finite float, exponents 0..254
      case Samples::Special: {
        const float table[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN(), FromBits(0xFFC01234u),
                               std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::denorm_min(), 1.0f};
        x = table[bits(rng) % 8];
        break;
      }
    }
  }
  return v;
}

const char* Name(Samples kind) {
  switch (kind) {
    case Samples::Random16Bit: return "16-bit";
    case Samples::Silence: return "silence";
    case Samples::UnitAndFullScale: return "unit/full-scale";
    case Samples::Subnormal: return "subnormal";
    case Samples::Wide: return "wide";
    case Samples::Special: break;
  }
  return "special";
}

// Start phases: program start, minutes, days, decades into playing, the
// edge of the fast range, beyond it, and phases nobody should ever set.
const double kPhases[] = {0.0,   -0.0,   1e5,    1e9,     1e12,   -1e12, 0x1p45 - 2000.0, 0x1p45 + 1.0,
                          3e14,  1e300, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(), 4.9e-324};

TEST(RingModulate, EveryPathGivesThePlainLoopsBitsForEverySampleKind) {
  std::mt19937 rng(13);
  const int count = 4096 + 22;  // a tail that no vector width divides
  const Samples kinds[] = {Samples::Random16Bit, Samples::Silence, Samples::UnitAndFullScale,
                           Samples::Subnormal,   Samples::Wide,    Samples::Special};
  for (const double start : kPhases) {
    for (const Samples kind : kinds) {
      const std::vector<float> input = MakeSamples(kind, count, rng);
      std::vector<float> expected = input;
      double phase = start;
      Oracle(expected, phase);
      for (const SimdPath path : PathsOfThisCpu()) {
        std::vector<float> got = input;
        ModulateByCarrier(path, got.data(), count / 2, start);
        EXPECT_TRUE(SameBits(expected, got)) << SimdPathName(path) << " phase " << start << " " << Name(kind)
                                             << ", first difference at " << FirstDifference(expected, got);
      }
    }
  }
}

// Consecutive blocks through RingModulate itself: the phase carried in
// CarrierPhase, the samples 16-bit. Counts the frames left to sinl.
TEST(RingModulate, LongRunsMatchThePlainLoopAndRarelyNeedSinl) {
  std::mt19937 rng(7);
  const int count = 16384;
  const int blocks = 24;
  const double starts[] = {0.0, 1e5, 1e9, 1e12, -3e10};
  for (const double start : starts) {
    double oraclePhase = start;
    CarrierPhase = start;
    long fallbacks[3] = {0, 0, 0};
    for (int b = 0; b < blocks; ++b) {
      const std::vector<float> input = MakeSamples(Samples::Random16Bit, count, rng);
      std::vector<float> expected = input;
      const double before = oraclePhase;
      Oracle(expected, oraclePhase);
      std::vector<float> got = input;
      RingModulate(got.data(), count);
      ASSERT_TRUE(SameBits(expected, got)) << "phase " << before << ", first difference at "
                                           << FirstDifference(expected, got);
      ASSERT_EQ(0, std::memcmp(&oraclePhase, &CarrierPhase, sizeof(double))) << "phase " << before;
      for (const SimdPath path : PathsOfThisCpu()) {
          std::vector<float> again = input;
        fallbacks[static_cast<int>(path)] += ModulateByCarrier(path, again.data(), count / 2, before);
        ASSERT_TRUE(SameBits(expected, again)) << SimdPathName(path) << " phase " << before;
      }
    }
    const long frames = static_cast<long>(blocks) * count / 2;
    for (const SimdPath path : PathsOfThisCpu()) {
      const long n = fallbacks[static_cast<int>(path)];
      std::printf("[ carrier  ] %s, phase %g: %ld of %ld frames by sinl (%.2g)\n", SimdPathName(path), start, n,
                  frames, static_cast<double>(n) / static_cast<double>(frames));
      // A certificate that stopped certifying would still give the right
      // bits, only slowly: the 16-bit samples almost never need sinl. From
      // phase 0 the carrier (128 periods in 441 frames) passes within about
      // 1e-13 of a zero of the sine every 441 frames for the first hour,
      // where the absolute bound cannot decide: those frames go to sinl.
      const long nearZeros = start == 0.0 ? frames / 441 + 1 : 0;
      EXPECT_LE(n, nearZeros + frames / 10000 + 1) << SimdPathName(path) << " phase " << start;
    }
  }
  CarrierPhase = 0.0;
}

// Rounding toward zero on both units, the x87 unit at 24 bits, SSE flushing
// denormals to zero and treating them as zero.
class HostileState {
 public:
  HostileState() : x87_(X87Control()), mxcsr_(__builtin_ia32_stmxcsr()) {
    std::fesetround(FE_TOWARDZERO);
    SetX87Control(static_cast<unsigned short>(X87Control() & ~0x0300));
    __builtin_ia32_ldmxcsr(__builtin_ia32_stmxcsr() | 0x8040);
  }
  ~HostileState() {
    SetX87Control(x87_);
    __builtin_ia32_ldmxcsr(mxcsr_);
  }
  static bool Holds() {
    return (X87Control() & 0x0F00) == 0x0C00 && (__builtin_ia32_stmxcsr() & 0xE040) == 0xE040;
  }

 private:
  unsigned short x87_;
  unsigned mxcsr_;
};

TEST(RingModulate, HostileCallerStateChangesNoBitAndIsPutBack) {
  std::mt19937 rng(3);
  const int count = 8192;
  const Samples kinds[] = {Samples::Random16Bit, Samples::Subnormal, Samples::Silence};
  for (const double start : {1e5, 1e12}) {
    for (const Samples kind : kinds) {
      const std::vector<float> input = MakeSamples(kind, count, rng);
      std::vector<float> expected = input;
      double oraclePhase = start;
      Oracle(expected, oraclePhase);
      std::vector<float> got = input;
      CarrierPhase = start;
      {
        const HostileState hostile;
        ASSERT_TRUE(HostileState::Holds());
        RingModulate(got.data(), count);
        EXPECT_TRUE(HostileState::Holds()) << "the caller's state was not put back";
      }
      EXPECT_TRUE(SameBits(expected, got)) << "phase " << start << " " << Name(kind) << ", first difference at "
                                           << FirstDifference(expected, got);
      EXPECT_EQ(0, std::memcmp(&oraclePhase, &CarrierPhase, sizeof(double)));
    }
  }
  CarrierPhase = 0.0;
}

TEST(RingModulate, OddAndTinyCountsLeaveTheLastSampleAlone) {
  for (const int count : {0, 1, 2, 3, 7, 9, 15, 17, 33}) {
    for (const SimdPath path : PathsOfThisCpu()) {
      std::vector<float> input(static_cast<size_t>(count) + 1, 1000.0f);
      std::vector<float> expected = input;
      std::vector<float> head(expected.begin(), expected.begin() + count);
      double phase = 1e9;
      Oracle(head, phase);
      std::copy(head.begin(), head.end(), expected.begin());
      std::vector<float> got = input;
      ModulateByCarrier(path, got.data(), count / 2, 1e9);
      EXPECT_TRUE(SameBits(expected, got)) << SimdPathName(path) << " count " << count;
    }
  }
}

}  // namespace
