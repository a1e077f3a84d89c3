// Bit identity where it is hard: vectors on which 53-bit and 64-bit
// arithmetic round differently (so a lost bit shows), the edge values of the
// certified butterflies (signed zeros, subnormals, overflow, NaN payloads),
// a hostile floating-point state set by the caller, and the forced paths.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "dsp/bit_reverse.h"
#include "dsp/fft.h"
#include "dsp/ring_modulate.h"
#include "dsp/transform_block.h"
#include "plain_fft.h"
#include "test_curves.h"
#include "x87_control.h"

namespace {

struct Vector {
  std::string name;
  int n;
  std::vector<float> data;
  int sign = 0;  // the direction it was harvested for; 0: both
};

std::vector<float> Uniform(int n, unsigned seed, float lo, float hi) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  std::vector<float> v(2 * static_cast<size_t>(n));
  for (float& x : v) x = dist(rng);
  return v;
}

// Small integers, as from a quiet 16-bit passage: many exact cancellations,
// whose remainders carry the twiddles' low bits.
std::vector<float> Quiet(int n, unsigned seed, int range) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(-range, range);
  std::vector<float> v(2 * static_cast<size_t>(n));
  for (float& x : v) x = static_cast<float>(dist(rng));
  return v;
}

// The vectors a precision regression must fail (checked below with a
// double FFT and with the x87 unit at 53 bits), harvested by a seed search
// over quiet and loud inputs: in each, some butterfly lands so near a float
// rounding boundary that 53 bits and 64 bits round it differently (these
// are the lanes the certified butterflies hand to the x87 unit).
std::vector<Vector> PrecisionVectors() {
  return {
      {"quiet +-3, n 64, seed 122", 64, Quiet(64, 122, 3)},
      {"quiet +-3, n 64, seed 171", 64, Quiet(64, 171, 3), +1},
      {"quiet +-3, n 64, seed 329", 64, Quiet(64, 329, 3), -1},
      {"loud, n 64, seed 41448", 64, Uniform(64, 41448, -32768.0f, 32767.0f), +1},
      {"loud, n 64, seed 146221", 64, Uniform(64, 146221, -32768.0f, 32767.0f), -1},
      {"loud, n 256, seed 144356", 256, Uniform(256, 144356, -32768.0f, 32767.0f), +1},
      {"loud, n 256, seed 147602", 256, Uniform(256, 147602, -32768.0f, 32767.0f), -1},
      {"loud, n 262144, seed 15", 262144, Uniform(262144, 15, -32768.0f, 32767.0f)},
  };
}

std::vector<Vector> EdgeVectors() {
  std::vector<Vector> v;
  {
    // Signed zeros with a few ones: the zero results' signs come from IEEE
    // sign rules that every path has to follow.
    std::vector<float> d(2 * 256);
    std::mt19937 rng(21);
    for (float& x : d) {
      const unsigned r = rng() % 8;
      x = r == 0 ? 1.0f : r == 1 ? -1.0f : (r % 2 ? -0.0f : 0.0f);
    }
    v.push_back({"signed zeros", 256, d});
    std::vector<float> z(2 * 1024);
    for (size_t i = 0; i < z.size(); ++i) z[i] = (rng() % 2) ? -0.0f : 0.0f;
    v.push_back({"all zeros, both signs", 1024, z});
  }
  {
    // Subnormal floats mixed with normal ones (no flush to zero anywhere).
    std::vector<float> d = Uniform(2048, 22, -1.0f, 1.0f);
    for (size_t i = 0; i < d.size(); ++i) d[i] = std::ldexp(d[i], i % 3 == 0 ? -140 : -120);
    v.push_back({"subnormals", 2048, d});
  }
  {
    // Near FLT_MAX: the sums overflow to infinity, then inf - inf is NaN.
    v.push_back({"overflow", 512, Uniform(512, 23, -3.0e38f, 3.0e38f)});
    // Finite values near FLT_MAX (the range above is wider than a float,
    // so that generator yields infinities): the first stage's sums
    // overflow from finite inputs.
    std::vector<float> d = Uniform(512, 25, -1.0f, 1.0f);
    for (float& x : d) x *= 3.0e38f;
    v.push_back({"finite overflow", 512, d});
  }
  {
    // NaNs with payloads and infinities among ordinary values.
    std::vector<float> d = Uniform(1024, 24, -1000.0f, 1000.0f);
    for (int k = 0; k < 6; ++k) {
      const std::uint32_t bits = 0x7FC00000u | (0x1234u * (k + 1));
      std::memcpy(&d[37 * k + 5], &bits, sizeof bits);
    }
    d[900] = INFINITY;
    d[1501] = -INFINITY;
    v.push_back({"NaN payloads and infinities", 1024, d});
  }
  return v;
}

std::vector<float> Ours(std::vector<float> d, int n, int sign) {
  if (sign > 0)
    ForwardFft(d.data(), n);
  else
    InverseFft(d.data(), n);
  return d;
}

template <class Real>
std::vector<float> PlainIn(std::vector<float> d, int n, int sign) {
  PlainFftIn<Real>(d.data(), n, sign);
  return d;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// A caller's floating-point state as unlike the default as it gets: rounding
// upward on both units, the x87 unit at 53 bits, SSE flushing denormals.
class HostileState {
 public:
  HostileState() : x87_(X87Control()), mxcsr_(__builtin_ia32_stmxcsr()) {
    std::fesetround(FE_UPWARD);
    SetX87Control(static_cast<unsigned short>((X87Control() & ~0x0300) | 0x0200));
    __builtin_ia32_ldmxcsr(__builtin_ia32_stmxcsr() | 0x8040);
  }
  ~HostileState() {
    SetX87Control(x87_);
    __builtin_ia32_ldmxcsr(mxcsr_);
  }
  static bool Holds() {
    return (X87Control() & 0x0F00) == 0x0A00 && (__builtin_ia32_stmxcsr() & 0xE040) == 0xC040;
  }

 private:
  unsigned short x87_;
  unsigned mxcsr_;
};

// The x87 unit at 53 bits, everything else default.
class X87At53Bits {
 public:
  X87At53Bits() : x87_(X87Control()) { SetX87Control(static_cast<unsigned short>((x87_ & ~0x0300) | 0x0200)); }
  ~X87At53Bits() { SetX87Control(x87_); }

 private:
  unsigned short x87_;
};

}  // namespace

TEST(LostBit, LostBitVectorsAreBitIdenticalAndCatchA53BitFft) {
  PrepareFft(262144);
  for (const Vector& v : PrecisionVectors()) {
    for (int sign : {+1, -1}) {
      if (v.sign != 0 && v.sign != sign) continue;
      const std::vector<float> plain = PlainIn<long double>(v.data, v.n, sign);
      EXPECT_TRUE(SameBits(Ours(v.data, v.n, sign), plain)) << v.name << ", sign " << sign;
      // The teeth: a double FFT and the x87 unit at 53 bits both differ.
      EXPECT_FALSE(SameBits(PlainIn<double>(v.data, v.n, sign), plain)) << v.name << ", sign " << sign;
      std::vector<float> at53;
      {
        const X87At53Bits precision;
        at53 = PlainIn<long double>(v.data, v.n, sign);
      }
      EXPECT_FALSE(SameBits(at53, plain)) << v.name << ", sign " << sign;
    }
  }
}

TEST(LostBit, EdgeValuesAreBitIdentical) {
  PrepareFft(262144);
  for (const Vector& v : EdgeVectors())
    for (int sign : {+1, -1})
      EXPECT_TRUE(SameBits(Ours(v.data, v.n, sign), PlainIn<long double>(v.data, v.n, sign)))
          << v.name << ", sign " << sign;
}

TEST(LostBit, HostileCallerStateChangesNoBitAndIsPutBack) {
  PrepareFft(262144);
  std::vector<Vector> all = PrecisionVectors();
  for (Vector& v : EdgeVectors()) all.push_back(std::move(v));
  for (const Vector& v : all) {
    for (int sign : {+1, -1}) {
      const std::vector<float> plain = PlainIn<long double>(v.data, v.n, sign);
      std::vector<float> ours;
      {
        const HostileState hostile;
        ASSERT_TRUE(HostileState::Holds());
        ours = Ours(v.data, v.n, sign);
        EXPECT_TRUE(HostileState::Holds()) << "the caller's state was not put back";
      }
      EXPECT_TRUE(SameBits(ours, plain)) << v.name << ", sign " << sign;
    }
  }
}

TEST(LostBit, HostileCallerStateChangesNoBlockSample) {
  PrepareFft(8192);
  for (int effect : {0, 1}) {
    std::mt19937 rng(31);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<short> source(16384);
    for (short& s : source) s = static_cast<short>(dist(rng));
    TestCurves curves(8192, 1.3f);
    SharedFloat preamp{1.25f};
    SharedInt equalizer{1}, linkage{0}, specialEffect{effect};
    std::vector<float> work(16384), scratch(16384);
    std::vector<short> expected = source;
    CarrierPhase = 123.0;
    TransformBlock(expected.data(), 16384, work.data(), scratch.data(), preamp, equalizer, linkage, specialEffect);
    const double expectedPhase = CarrierPhase;
    std::vector<short> got = source;
    CarrierPhase = 123.0;
    {
      const HostileState hostile;
      TransformBlock(got.data(), 16384, work.data(), scratch.data(), preamp, equalizer, linkage, specialEffect);
      EXPECT_TRUE(HostileState::Holds());
    }
    EXPECT_EQ(expected, got) << "effect " << effect;
    EXPECT_EQ(0, std::memcmp(&expectedPhase, &CarrierPhase, sizeof(double))) << "effect " << effect;
  }
}

// The tiled permutation against the definition, at every size up to 2^19
// points, on bit patterns (NaN payloads and signed zeros are moved, not
// computed on).
TEST(LostBit, BitReverseIsTheBitReversalPermutation) {
  for (int bits = 0; bits <= 19; ++bits) {
    const int n = 1 << bits;
    std::vector<std::uint32_t> words(2 * static_cast<size_t>(n));
    for (size_t i = 0; i < words.size(); ++i) words[i] = 0x7F800001u + static_cast<std::uint32_t>(i);
    std::vector<float> data(words.size());
    std::memcpy(data.data(), words.data(), words.size() * sizeof(float));
    BitReverse(data.data(), n);
    std::vector<std::uint32_t> got(words.size());
    std::memcpy(got.data(), data.data(), got.size() * sizeof(float));
    for (int p = 0; p < n; ++p) {
      unsigned q = 0;
      for (int b = 0; b < bits; ++b) q |= ((static_cast<unsigned>(p) >> b) & 1u) << (bits - 1 - b);
      ASSERT_EQ(words[2 * q], got[2 * p]) << "n " << n << " p " << p;
      ASSERT_EQ(words[2 * q + 1], got[2 * p + 1]) << "n " << n << " p " << p;
    }
  }
}

// MARNIVO_SIMD (read once per process) chooses the path; the ctest entries
// dsp_bit_identity_x87 and dsp_bit_identity_avx2 run this binary with it.
TEST(LostBit, ForcedPathIsTheOneRunning) {
  const char* forced = std::getenv("MARNIVO_SIMD");
  if (forced == nullptr) GTEST_SKIP() << "path not forced; running on " << FftPathName();
  const std::string wanted = forced;
  if (wanted == "x87") {
    EXPECT_STREQ("x87", FftPathName());
  } else if (wanted == "avx2" && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) {
    EXPECT_STREQ("avx2", FftPathName());
  }
}
