// The FFT's input permutation: point p swapped with point rev(p), rev
// reversing the log2(n) index bits. data holds n complex floats (2n floats);
// n is a power of two. In place, no allocation; any thread.
//
// Large n is walked in tiles of 8 x 8 points (a 64-byte line of one row
// against a line of the mirrored row), so each cache line is fetched once
// instead of once per point; the permutation is the same. On CPUs with AVX2
// (any SIMD path of simd_path.h) the tiles move through vector registers.
#pragma once

void BitReverse(float* data, int n);

// The tiled walk for 2^bits points, bits >= 7, through AVX registers
// (bit_reverse_avx2.cpp): only when the CPU has AVX2.
void BitReverseTilesAvx2(float* data, int bits);
