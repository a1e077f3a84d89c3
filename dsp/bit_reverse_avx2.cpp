// The tiled bit reversal of bit_reverse.cpp with each 8 x 8 tile moved as
// four 4 x 4 blocks of 64-bit words (a complex float each) through AVX
// registers. Built with -mavx2; called only when the CPU has AVX2. Values
// are only loaded, shuffled and stored: bit patterns (NaN payloads, signed
// zeros) are kept.
#include <immintrin.h>

#include "dsp/bit_reverse.h"

namespace {

constexpr unsigned kReversed3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

unsigned Reversed(unsigned x, int bits) {
  unsigned r = 0;
  for (int i = 0; i < bits; ++i) {
    r = (r << 1) | (x & 1u);
    x >>= 1;
  }
  return r;
}

// The points of row `row`, columns c .. c+3, of the tile of middle m.
inline double* At(float* data, unsigned row, unsigned m, unsigned c, int highShift) {
  return reinterpret_cast<double*>(data + 2 * ((row << highShift) | (m << 3) | c));
}

// Tile m's block of rows 4J.. (in the order of their reversed index) and
// columns 4I..: loaded, transposed, and stored as tile t's rows rev(4I + k),
// columns 4J..: out[r][s] = in[rev(s)][rev(r)].
struct Block {
  __m256d c[4];
};

inline Block Load(float* data, unsigned m, unsigned I, unsigned J, int highShift) {
  __m256d r[4];
  for (unsigned k = 0; k < 4; ++k) r[k] = _mm256_loadu_pd(At(data, kReversed3[4 * J + k], m, 4 * I, highShift));
  const __m256d t0 = _mm256_unpacklo_pd(r[0], r[1]);
  const __m256d t1 = _mm256_unpackhi_pd(r[0], r[1]);
  const __m256d t2 = _mm256_unpacklo_pd(r[2], r[3]);
  const __m256d t3 = _mm256_unpackhi_pd(r[2], r[3]);
  return {{_mm256_permute2f128_pd(t0, t2, 0x20), _mm256_permute2f128_pd(t1, t3, 0x20),
           _mm256_permute2f128_pd(t0, t2, 0x31), _mm256_permute2f128_pd(t1, t3, 0x31)}};
}

inline void Store(float* data, const Block& b, unsigned t, unsigned I, unsigned J, int highShift) {
  for (unsigned k = 0; k < 4; ++k) _mm256_storeu_pd(At(data, kReversed3[4 * I + k], t, 4 * J, highShift), b.c[k]);
}

}  // namespace

void BitReverseTilesAvx2(float* data, int bits) {
  const int highShift = bits - 3;
  const unsigned middles = 1u << (bits - 6);
  for (unsigned m = 0; m < middles; ++m) {
    const unsigned mr = Reversed(m, bits - 6);
    if (mr < m) continue;
    // Block (I, J) reads rows rev(4J..) and columns 4I.. and writes rows
    // rev(4I..) and columns 4J.. of the other tile: (I, J) and (J, I) read
    // each other's places in both tiles, so all four are loaded before any
    // store. For m = mr both tiles are the same and each value is stored
    // twice to the same place.
    for (unsigned I = 0; I < 2; ++I)
      for (unsigned J = I; J < 2; ++J) {
        const Block a1 = Load(data, m, I, J, highShift);
        const Block a2 = Load(data, mr, I, J, highShift);
        const Block b1 = Load(data, m, J, I, highShift);
        const Block b2 = Load(data, mr, J, I, highShift);
        Store(data, a1, mr, I, J, highShift);
        Store(data, a2, m, I, J, highShift);
        Store(data, b1, mr, J, I, highShift);
        Store(data, b2, m, J, I, highShift);
      }
  }
}
