#include "dsp/bit_reverse.h"

#include <cstdint>
#include <cstring>

#include "dsp/simd_path.h"

namespace {

constexpr int kTileBits = 3;  // 8 complex floats: one 64-byte line
constexpr int kTile = 1 << kTileBits;

unsigned Reverse(unsigned x, int bits) {
  unsigned r = 0;
  for (int i = 0; i < bits; ++i) {
    r = (r << 1) | (x & 1u);
    x >>= 1;
  }
  return r;
}

// A complex float moved as one 64-bit word: bit patterns (NaN payloads,
// signed zeros) are kept.
inline void SwapPoints(float* data, unsigned p, unsigned q) {
  std::uint64_t x;
  std::uint64_t y;
  std::memcpy(&x, data + 2 * p, sizeof x);
  std::memcpy(&y, data + 2 * q, sizeof y);
  std::memcpy(data + 2 * p, &y, sizeof y);
  std::memcpy(data + 2 * q, &x, sizeof x);
}

void BitReverseSmall(float* points, int bits) {
  const unsigned n = 1u << bits;
  for (unsigned p = 0; p < n; ++p) {
    const unsigned q = Reverse(p, bits);
    if (q > p) SwapPoints(points, p, q);
  }
}

}  // namespace

void BitReverse(float* data, int n) {
  if (n < 2) return;
  const int bits = __builtin_ctz(static_cast<unsigned>(n));
  float* points = data;
  if (bits < 2 * kTileBits + 1) {
    BitReverseSmall(points, bits);
    return;
  }
  // p = (high, middle, low) with kTileBits-bit high and low parts; rev(p) =
  // (rev(low), rev(middle), rev(high)). Tiles of middle m and rev(m) are
  // exchanged together, each pair of points once.
  const int middleBits = bits - 2 * kTileBits;
  const int highShift = bits - kTileBits;
  if (ActiveSimdPath() != SimdPath::X87) {
    BitReverseTilesAvx2(data, bits);
    return;
  }
  unsigned reversedLow[kTile];
  for (unsigned c = 0; c < kTile; ++c) reversedLow[c] = Reverse(c, kTileBits);
  const unsigned middles = 1u << middleBits;
  for (unsigned m = 0; m < middles; ++m) {
    const unsigned mr = Reverse(m, middleBits);
    if (mr < m) continue;
    for (unsigned a = 0; a < kTile; ++a) {
      const unsigned rowP = (a << highShift) | (m << kTileBits);
      const unsigned ra = reversedLow[a];
      for (unsigned c = 0; c < kTile; ++c) {
        const unsigned p = rowP | c;
        const unsigned q = (reversedLow[c] << highShift) | (mr << kTileBits) | ra;
        if (mr != m || q > p) SwapPoints(points, p, q);
      }
    }
  }
}
