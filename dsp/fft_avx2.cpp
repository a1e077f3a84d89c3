// The certified butterflies, four at a time on AVX2 (see fft_certificate.h
// for why a certified lane equals the x87 result). Built with -mavx2 -mfma
// -ffp-contract=off; called only when the CPU has AVX2 and FMA.
#include <immintrin.h>

#include "dsp/fft_certificate.h"
#include "dsp/fft_stage.h"

namespace {

inline __m128 Abs(__m128 x) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), x); }

// float(y - e) and float(y + e): where their bits agree, float(Y) has those
// bits too (fft_certificate.h).
struct Bracket {
  __m128 lo;
  __m128i agree;
};
inline Bracket BracketOf(__m256d y, __m256d e) {
  const __m128 lo = _mm256_cvtpd_ps(_mm256_sub_pd(y, e));
  const __m128 hi = _mm256_cvtpd_ps(_mm256_add_pd(y, e));
  return {lo, _mm_cmpeq_epi32(_mm_castps_si128(lo), _mm_castps_si128(hi))};
}

// Four points as their real parts and their imaginary parts.
struct Halves {
  __m128 re;
  __m128 im;
};

inline Halves Split(__m256 points) {
  const __m128 lo = _mm256_castps256_ps128(points), hi = _mm256_extractf128_ps(points, 1);
  return {_mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1))};
}
inline __m256 Interleave(Halves h) {
  return _mm256_set_m128(_mm_unpackhi_ps(h.re, h.im), _mm_unpacklo_ps(h.re, h.im));
}

// Four butterflies between the points a and b; oa, ob get the results.
// Returns the lanes kept (bit i: lane i).
// kExact: the lanes whose twiddle is exactly (1, +0) (twiddle 0), whose
// results are float(y) (certified without a bound, fft_certificate.h);
// with any such lane every lane stores float(y), else float(y - e), which
// is float(y) wherever the bracket certifies.
template <int kExact>
inline int Compute(Halves a, Halves b, __m256d wr, __m256d wi, Halves& oa, Halves& ob) {
  const __m256d ar = _mm256_cvtps_pd(a.re);
  const __m256d br = _mm256_cvtps_pd(b.re);
  const __m256d bi = _mm256_cvtps_pd(b.im);

  const __m256d p1 = _mm256_mul_pd(wr, br);
  const __m256d p2 = _mm256_mul_pd(wi, bi);
  const __m256d td = _mm256_sub_pd(p1, p2);
  const __m256d yb = _mm256_sub_pd(ar, td);
  const __m256d ya = _mm256_add_pd(ar, td);
  const __m256d p3 = _mm256_mul_pd(wr, bi);
  const __m256d p4 = _mm256_mul_pd(wi, br);
  const __m256d z = _mm256_add_pd(p3, p4);
  // One bound for the three values: e = 2^-49 float(|ar| + |br| + |bi|).
  const __m128 s = _mm_add_ps(_mm_add_ps(Abs(a.re), Abs(b.re)), Abs(b.im));
  const __m256d e = _mm256_mul_pd(_mm256_cvtps_pd(s), _mm256_set1_pd(kCertificateScale));

  const Bracket ka = BracketOf(ya, e);
  const Bracket kb = BracketOf(yb, e);
  const Bracket kz = BracketOf(z, e);
  const __m128 ti = kExact != 0 ? _mm256_cvtpd_ps(z) : kz.lo;
  oa.re = kExact != 0 ? _mm256_cvtpd_ps(ya) : ka.lo;
  ob.re = kExact != 0 ? _mm256_cvtpd_ps(yb) : kb.lo;
  oa.im = _mm_add_ps(a.im, ti);
  ob.im = _mm_sub_ps(a.im, ti);

  // valid: ar, br, bi finite (s is, so e is) and a.im no NaN. A lane is kept
  // when valid and its three brackets agree, or every operand is zero (e = 0),
  // or it is a lane of kExact.
  const __m128 valid = _mm_and_ps(_mm_cmp_ps(s, _mm_set1_ps(kLargestFloat), _CMP_LE_OQ),
                                  _mm_cmp_ps(a.im, a.im, _CMP_ORD_Q));
  const __m128 agree = _mm_castsi128_ps(_mm_and_si128(_mm_and_si128(ka.agree, kb.agree), kz.agree));
  const __m128 kept = _mm_and_ps(valid, _mm_or_ps(agree, _mm_cmp_ps(s, _mm_setzero_ps(), _CMP_EQ_OQ)));
  int ok = _mm_movemask_ps(kept);
  if (kExact != 0) ok |= _mm_movemask_ps(valid) & kExact;
  return ok;
}

// The x87 redo of the lanes of ok left clear, from the points as they were
// before the butterflies (old*, interleaved).
inline void Redo(float* a, float* b, __m256 oldA, __m256 oldB, int ok, const StageTwiddles& tw, int j,
                 bool inverse) {
  alignas(32) float savedA[8];
  alignas(32) float savedB[8];
  _mm256_store_ps(savedA, oldA);
  _mm256_store_ps(savedB, oldB);
  X87RedoLanes(a, b, savedA, savedB, 4, static_cast<unsigned>(ok), tw, j, inverse);
}

// Butterflies of twiddles j..j+3 between the four points at a and at b.
template <bool kFirst>
inline void Four(float* a, float* b, __m256d wr, __m256d wi, const StageTwiddles& tw, int j, bool inverse) {
  const __m256 va = _mm256_loadu_ps(a);
  const __m256 vb = _mm256_loadu_ps(b);
  Halves oa, ob;
  const int ok = Compute<kFirst ? 1 : 0>(Split(va), Split(vb), wr, wi, oa, ob);
  _mm256_storeu_ps(a, Interleave(oa));
  _mm256_storeu_ps(b, Interleave(ob));
  if (ok != 0xF) Redo(a, b, va, vb, ok, tw, j, inverse);
}

// Two stages at once (radix 4): the butterflies of stage h, twiddle j..j+3,
// on the points p, p + h, p + 2h, p + 3h, then those of stage 2h on their
// results (twiddles j.. and h + j..), in registers. Where a lane of the
// first stage needs the x87 unit, the first stage's results go through
// memory and the second stage runs as two plain steps.
template <bool kFirst>
inline void Pair(float* p, int h, __m256d w1r, __m256d w1i, __m256d w2r, __m256d w2i, __m256d w3r, __m256d w3i,
                 const StageTwiddles& tw1, const StageTwiddles& tw2, int j, bool inverse) {
  float* p1 = p + 2 * h;
  float* p2 = p + 4 * h;
  float* p3 = p + 6 * h;
  const __m256 v0 = _mm256_loadu_ps(p), v1 = _mm256_loadu_ps(p1);
  const __m256 v2 = _mm256_loadu_ps(p2), v3 = _mm256_loadu_ps(p3);
  Halves y0, y1, y2, y3;
  const int ok01 = Compute<kFirst ? 1 : 0>(Split(v0), Split(v1), w1r, w1i, y0, y1);
  const int ok23 = Compute<kFirst ? 1 : 0>(Split(v2), Split(v3), w1r, w1i, y2, y3);
  if ((ok01 & ok23) != 0xF) {
    _mm256_storeu_ps(p, Interleave(y0));
    _mm256_storeu_ps(p1, Interleave(y1));
    _mm256_storeu_ps(p2, Interleave(y2));
    _mm256_storeu_ps(p3, Interleave(y3));
    if (ok01 != 0xF) Redo(p, p1, v0, v1, ok01, tw1, j, inverse);
    if (ok23 != 0xF) Redo(p2, p3, v2, v3, ok23, tw1, j, inverse);
    Four<kFirst>(p, p2, w2r, w2i, tw2, j, inverse);
    Four<false>(p1, p3, w3r, w3i, tw2, j + h, inverse);
    return;
  }
  Halves z0, z1, z2, z3;
  const int ok02 = Compute<kFirst ? 1 : 0>(y0, y2, w2r, w2i, z0, z2);
  const int ok13 = Compute<0>(y1, y3, w3r, w3i, z1, z3);
  _mm256_storeu_ps(p, Interleave(z0));
  _mm256_storeu_ps(p1, Interleave(z1));
  _mm256_storeu_ps(p2, Interleave(z2));
  _mm256_storeu_ps(p3, Interleave(z3));
  if (ok02 != 0xF) Redo(p, p2, Interleave(y0), Interleave(y2), ok02, tw2, j, inverse);
  if (ok13 != 0xF) Redo(p1, p3, Interleave(y1), Interleave(y3), ok13, tw2, j + h, inverse);
}

// Lanes 0 and 2 of x, then lanes 0 and 2 of y (Evens); lanes 1 and 3 (Odds).
inline Halves Evens(Halves x, Halves y) {
  return {_mm_shuffle_ps(x.re, y.re, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(x.im, y.im, _MM_SHUFFLE(2, 0, 2, 0))};
}
inline Halves Odds(Halves x, Halves y) {
  return {_mm_shuffle_ps(x.re, y.re, _MM_SHUFFLE(3, 1, 3, 1)), _mm_shuffle_ps(x.im, y.im, _MM_SHUFFLE(3, 1, 3, 1))};
}

// Lanes whose two values are finite.
inline int FiniteLanes(Halves x) {
  const __m128 sign = _mm_set1_ps(-0.0f), largest = _mm_set1_ps(kLargestFloat);
  return _mm_movemask_ps(_mm_and_ps(_mm_cmp_ps(_mm_andnot_ps(sign, x.re), largest, _CMP_LE_OQ),
                                    _mm_cmp_ps(_mm_andnot_ps(sign, x.im), largest, _CMP_LE_OQ)));
}

// One butterfly per lane with an exact twiddle (fft_certificate.h) in float
// arithmetic, the x87 code's operations in its order: the products and tr,
// ti are exact (the same values and zero signs in every format), and a.re
// +/- tr rounded once to float is the x87 unit's result.
inline void ExactFloat(Halves& a, Halves& b, __m128 wr, __m128 wi) {
  const __m128 tr = _mm_sub_ps(_mm_mul_ps(wr, b.re), _mm_mul_ps(wi, b.im));
  const __m128 ti = _mm_add_ps(_mm_mul_ps(wr, b.im), _mm_mul_ps(wi, b.re));
  const Halves oa{_mm_add_ps(a.re, tr), _mm_add_ps(a.im, ti)};
  b = Halves{_mm_sub_ps(a.re, tr), _mm_sub_ps(a.im, ti)};
  a = oa;
}

// Stages 1, 2 and 4 on the eight points at p: stage 1 pairs (2k, 2k + 1)
// with twiddle (1, +0), stage 2 pairs (0, 2), (1, 3), (4, 6), (5, 7) with
// twiddles 0, 1, 0, 1 (both exact twiddles: float arithmetic), stage 4
// pairs (k, k + 4) with twiddle k (certified). Points with a NaN or an
// infinity run stages 1 and 2 on the x87 unit (NaN payloads), and where
// stage 1 overflows, stage 2 does (0 * inf).
inline void FirstThree(float* p, __m128 w2r, __m128 w2i, __m256d w4r, __m256d w4i, const StageTwiddles& tw2,
                       const StageTwiddles& tw4, bool inverse) {
  const __m256 v0 = _mm256_loadu_ps(p), v1 = _mm256_loadu_ps(p + 8);
  const __m256 sign = _mm256_set1_ps(-0.0f), largest = _mm256_set1_ps(kLargestFloat);
  const int finite = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, v0), largest, _CMP_LE_OQ)) &
                     _mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, v1), largest, _CMP_LE_OQ));
  if (finite != 0xFF) {
    for (int k = 0; k < 8; k += 2) X87FirstButterfly(p + 2 * k, p + 2 * k + 2);
    constexpr int kStage2[4] = {0, 1, 4, 5};
    for (int a : kStage2) X87ButterflyAt(p + 2 * a, p + 2 * (a + 2), tw2, a & 1, inverse);
    Four<true>(p, p + 8, w4r, w4i, tw4, 0, inverse);
    return;
  }
  const Halves s0 = Split(v0), s1 = Split(v1);  // points 0..3, 4..7
  // Stage 1: lanes on points (0, 1), (2, 3), (4, 5), (6, 7).
  Halves a1 = Evens(s0, s1), b1 = Odds(s0, s1);
  ExactFloat(a1, b1, _mm_set1_ps(1.0f), _mm_setzero_ps());
  if ((FiniteLanes(a1) & FiniteLanes(b1)) != 0xF) {
    // A sum overflowed (to the same infinity as on the x87 unit): stage 2
    // on the x87 unit, from stage 1's results in memory.
    alignas(16) float re[8], im[8];
    _mm_store_ps(re, a1.re);
    _mm_store_ps(re + 4, b1.re);
    _mm_store_ps(im, a1.im);
    _mm_store_ps(im + 4, b1.im);
    for (int k = 0; k < 4; ++k) {
      p[4 * k] = re[k];
      p[4 * k + 1] = im[k];
      p[4 * k + 2] = re[4 + k];
      p[4 * k + 3] = im[4 + k];
    }
    constexpr int kStage2[4] = {0, 1, 4, 5};
    for (int a : kStage2) X87ButterflyAt(p + 2 * a, p + 2 * (a + 2), tw2, a & 1, inverse);
    Four<true>(p, p + 8, w4r, w4i, tw4, 0, inverse);
    return;
  }
  // Stage 2: lanes on points (0, 2), (4, 6), (1, 3), (5, 7).
  Halves a2 = Evens(a1, b1), b2 = Odds(a1, b1);
  ExactFloat(a2, b2, w2r, w2i);
  // Stage 4: lanes on points (0, 4), (1, 5), (2, 6), (3, 7).
  const Halves a4 = Evens(a2, b2), b4 = Odds(a2, b2);
  Halves za, zb;
  const int ok4 = Compute<1>(a4, b4, w4r, w4i, za, zb);
  _mm256_storeu_ps(p, Interleave(za));
  _mm256_storeu_ps(p + 8, Interleave(zb));
  if (ok4 != 0xF) Redo(p, p + 8, Interleave(a4), Interleave(b4), ok4, tw4, 0, inverse);
}

}  // namespace

void FirstStageAvx2(float* data, int n) {
  const __m256 zero = _mm256_setzero_ps();
  const __m256 largest = _mm256_set1_ps(kLargestFloat);
  const __m256 sign = _mm256_set1_ps(-0.0f);
  for (int c = 0; c < n; c += 8) {
    float* p = data + 2 * c;
    const __m256 v0 = _mm256_loadu_ps(p);
    const __m256 v1 = _mm256_loadu_ps(p + 8);
    const int finite = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, v0), largest, _CMP_LE_OQ)) &
                       _mm256_movemask_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, v1), largest, _CMP_LE_OQ));
    if (finite != 0xFF) {
      for (int k = 0; k < 8; k += 2) X87FirstButterfly(p + 2 * k, p + 2 * k + 2);
      continue;
    }
    // Per 128-bit half: A = two a points, B = their b points.
    const __m256 a = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 0, 1, 0));
    const __m256 b = _mm256_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 3, 2));
    // t = (b.re - (+0)*b.im, b.im + (+0)*b.re): tr and ti, both exact.
    const __m256 t = _mm256_addsub_ps(b, _mm256_mul_ps(zero, _mm256_permute_ps(b, _MM_SHUFFLE(2, 3, 0, 1))));
    const __m256 oa = _mm256_add_ps(a, t);
    const __m256 ob = _mm256_sub_ps(a, t);
    _mm256_storeu_ps(p, _mm256_shuffle_ps(oa, ob, _MM_SHUFFLE(1, 0, 1, 0)));
    _mm256_storeu_ps(p + 8, _mm256_shuffle_ps(oa, ob, _MM_SHUFFLE(3, 2, 3, 2)));
  }
}

void StagePartAvx2(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse) {
  const __m256d flip = _mm256_set1_pd(inverse ? -0.0 : 0.0);
  // Twiddle 0 of the inverse keeps wi = +0 (not the conjugate's -0).
  const bool first = tw.first == 0;
  const __m256d keepFirst = _mm256_castsi256_pd(_mm256_set_epi64x(-1, -1, -1, inverse && first ? 0 : -1));
  for (int g = 0; g < n; g += 2 * h) {
    float* a = data + 2 * (g + tw.first);
    for (int j = 0; j < count; j += 4) {
      const __m256d wr = _mm256_loadu_pd(tw.wrHi + j);
      const __m256d wi = _mm256_xor_pd(_mm256_loadu_pd(tw.wiHi + j), flip);
      if (j == 0 && first)
        Four<true>(a, a + 2 * h, wr, _mm256_and_pd(wi, keepFirst), tw, j, inverse);
      else
        Four<false>(a + 2 * j, a + 2 * (j + h), wr, wi, tw, j, inverse);
    }
  }
}

void StagePairAvx2(float* data, int n, int h, const StageTwiddles& tw1, const StageTwiddles& tw2, bool inverse) {
  const __m256d flip = _mm256_set1_pd(inverse ? -0.0 : 0.0);
  // Twiddle 0 of the inverse keeps wi = +0 (not the conjugate's -0).
  const __m256d keepFirst = _mm256_castsi256_pd(_mm256_set_epi64x(-1, -1, -1, inverse ? 0 : -1));
  for (int g = 0; g < n; g += 4 * h) {
    float* p = data + 2 * g;
    for (int j = 0; j < h; j += 4) {
      const __m256d w1r = _mm256_loadu_pd(tw1.wrHi + j);
      const __m256d w1i = _mm256_xor_pd(_mm256_loadu_pd(tw1.wiHi + j), flip);
      const __m256d w2r = _mm256_loadu_pd(tw2.wrHi + j);
      const __m256d w2i = _mm256_xor_pd(_mm256_loadu_pd(tw2.wiHi + j), flip);
      const __m256d w3r = _mm256_loadu_pd(tw2.wrHi + h + j);
      const __m256d w3i = _mm256_xor_pd(_mm256_loadu_pd(tw2.wiHi + h + j), flip);
      if (j == 0)
        Pair<true>(p, h, w1r, _mm256_and_pd(w1i, keepFirst), w2r, _mm256_and_pd(w2i, keepFirst), w3r, w3i, tw1,
                   tw2, j, inverse);
      else
        Pair<false>(p + 2 * j, h, w1r, w1i, w2r, w2i, w3r, w3i, tw1, tw2, j, inverse);
    }
  }
}

void FirstStagesAvx2(float* data, int n, const StageTwiddles& tw2, const StageTwiddles& tw4, bool inverse) {
  // Stage 2's lanes take twiddles 0, 0, 1, 1: (1, +0) and twiddle 1, which
  // is exact (the caller checked), conjugated for the inverse.
  const float r1 = static_cast<float>(tw2.wrHi[1]);
  const float i1 = static_cast<float>(inverse ? -tw2.wiHi[1] : tw2.wiHi[1]);
  const __m128 w2r = _mm_set_ps(r1, r1, 1.0f, 1.0f);
  const __m128 w2i = _mm_set_ps(i1, i1, 0.0f, 0.0f);
  const __m256d flip = _mm256_set1_pd(inverse ? -0.0 : 0.0);
  const __m256d keepFirst = _mm256_castsi256_pd(_mm256_set_epi64x(-1, -1, -1, inverse ? 0 : -1));
  const __m256d w4r = _mm256_loadu_pd(tw4.wrHi);
  const __m256d w4i = _mm256_and_pd(_mm256_xor_pd(_mm256_loadu_pd(tw4.wiHi), flip), keepFirst);
  for (int g = 0; g < n; g += 8) FirstThree(data + 2 * g, w2r, w2i, w4r, w4i, tw2, tw4, inverse);
}
