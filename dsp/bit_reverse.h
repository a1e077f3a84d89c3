// The FFT's input permutation: point p swapped with point rev(p), rev
// reversing the log2(n) index bits. data holds n complex floats (2n floats);
// n is a power of two. In place, no allocation; any thread.
//
// Large n is walked in tiles of 8 x 8 points (a 64-byte line of one row
// against a line of the mirrored row), so each cache line is fetched once
// instead of once per point; the permutation is the same.
#pragma once

void BitReverse(float* data, int n);
