// One stage of the FFT over a run of twiddles (internal to dsp/fft*.cpp).
//
// StagePart*(data, n, h, tw, count, inverse): for every group of 2h points
// in data[0 .. 2n), the butterflies of twiddles tw.first .. tw.first+count-1
// (the twiddles are tw's, conjugated when inverse is set, with twiddle 0's
// imaginary part +0). Each butterfly gives exactly the x87 result:
//   tr = wr*b.re - wi*b.im            (extended)
//   ti = float(wr*b.im + wi*b.re)
//   b.re = float(a.re - tr), a.re = float(a.re + tr)
//   b.im = a.im - ti,        a.im = a.im + ti     (float)
// with the floating-point state of ScopedFpState already set by the caller.
//
// The SIMD versions need h >= their width (4 for AVX2, 8 for AVX-512) and a
// count and tw.first that are multiples of it, and must only be called when
// the CPU has the instructions (ActiveSimdPath). Any thread; no allocation.
#pragma once

#include "dsp/fft_twiddles.h"

void StagePartX87(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse);
void StagePartAvx2(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse);
void StagePartAvx512(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse);

// The x87 butterfly of twiddle tw.first + j on the points at a and b: the
// SIMD versions' fallback for a lane they cannot certify.
void X87ButterflyAt(float* a, float* b, const StageTwiddles& tw, int j, bool inverse);
