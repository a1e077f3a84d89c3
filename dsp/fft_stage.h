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

// Stages h and 2h together (radix 4) over all n points, each butterfly
// exactly as in StagePart*: tw1 has the h twiddles of stage h, tw2 the 2h of
// stage 2h (both from twiddle 0, tw.first = 0). h >= the width (4 for
// AVX2, 8 for AVX-512), n >= 4h; only on CPUs with the instructions. Any
// thread; no allocation.
void StagePairAvx2(float* data, int n, int h, const StageTwiddles& tw1, const StageTwiddles& tw2, bool inverse);
void StagePairAvx512(float* data, int n, int h, const StageTwiddles& tw1, const StageTwiddles& tw2, bool inverse);

// Stages 1, 2 and 4 together over all n >= 8 points, in groups of eight:
// the first two in float arithmetic (their twiddles are exact: the caller
// checks that twiddle 1 of stage 2 is, with ExactTwiddle), the third
// certified. tw2, tw4: the tables' twiddles of stages 2 and 4 (tw.first =
// 0). AVX2 CPUs only.
void FirstStagesAvx2(float* data, int n, const StageTwiddles& tw2, const StageTwiddles& tw4, bool inverse);

// The first stage (h = 1, twiddle exactly (1, +0)) of n >= 8 points, eight
// floats at a time in float arithmetic: tr = b.re - (+0)*b.im and
// ti = b.im + (+0)*b.re are exact (the same zeros and signs as the x87
// products and sums), a.re +/- tr rounded once to float equals the x87
// unit's 64-bit sum rounded to float (64 >= 2*24 + 2), and a.im +/- ti are
// the x87 code's own float operations. Groups holding a NaN or an infinity
// run on the x87 unit (NaN payloads). AVX2 CPUs only.
void FirstStageAvx2(float* data, int n);

// Whether twiddle tw.first + j is exactly (+-1, +-0) or (+-0, +-1)
// (fft_certificate.h, exact twiddles), in either direction.
inline bool ExactTwiddle(const StageTwiddles& tw, int j) {
  const double r = tw.wrHi[j], i = tw.wiHi[j];
  return tw.wrLo[j] == 0.0 && tw.wiLo[j] == 0.0 &&
         ((i == 0.0 && (r == 1.0 || r == -1.0)) || (r == 0.0 && (i == 1.0 || i == -1.0)));
}

// The x87 butterfly of twiddle tw.first + j on the points at a and b: the
// SIMD versions' fallback for a lane they cannot certify.
void X87ButterflyAt(float* a, float* b, const StageTwiddles& tw, int j, bool inverse);
// The SIMD versions' fallback for a group of `lanes` consecutive butterflies
// (twiddles tw.first + j ...): every lane whose bit in `certified` is clear
// gets its inputs back from oldA/oldB (the group's points as loaded, two
// floats per lane) and is recomputed by X87ButterflyAt.
void X87RedoLanes(float* a, float* b, const float* oldA, const float* oldB, int lanes, unsigned certified,
                  const StageTwiddles& tw, int j, bool inverse);
// The x87 butterfly of twiddle (1, +0).
void X87FirstButterfly(float* a, float* b);
