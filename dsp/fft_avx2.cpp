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

// Butterflies of twiddles j..j+3 between the four points at a and at b.
// kFirst: lane 0 has twiddle 0, exactly (1, +0), whose results are float(y)
// (certified without a bound, fft_certificate.h); the other lanes store
// float(y - e), which is float(y) wherever the bracket certifies.
template <bool kFirst>
inline void Four(float* a, float* b, __m256d wr, __m256d wi, const StageTwiddles& tw, int j, bool inverse) {
  const __m256 va = _mm256_loadu_ps(a);
  const __m256 vb = _mm256_loadu_ps(b);
  const __m128 a01 = _mm256_castps256_ps128(va), a23 = _mm256_extractf128_ps(va, 1);
  const __m128 b01 = _mm256_castps256_ps128(vb), b23 = _mm256_extractf128_ps(vb, 1);
  const __m128 are4 = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 aim4 = _mm_shuffle_ps(a01, a23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 bre4 = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 bim4 = _mm_shuffle_ps(b01, b23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m256d ar = _mm256_cvtps_pd(are4);
  const __m256d br = _mm256_cvtps_pd(bre4);
  const __m256d bi = _mm256_cvtps_pd(bim4);

  const __m256d p1 = _mm256_mul_pd(wr, br);
  const __m256d p2 = _mm256_mul_pd(wi, bi);
  const __m256d td = _mm256_sub_pd(p1, p2);
  const __m256d yb = _mm256_sub_pd(ar, td);
  const __m256d ya = _mm256_add_pd(ar, td);
  const __m256d p3 = _mm256_mul_pd(wr, bi);
  const __m256d p4 = _mm256_mul_pd(wi, br);
  const __m256d z = _mm256_add_pd(p3, p4);
  // One bound for the three values: e = 2^-49 float(|ar| + |br| + |bi|).
  const __m128 s = _mm_add_ps(_mm_add_ps(Abs(are4), Abs(bre4)), Abs(bim4));
  const __m256d e = _mm256_mul_pd(_mm256_cvtps_pd(s), _mm256_set1_pd(kCertificateScale));

  const Bracket ka = BracketOf(ya, e);
  const Bracket kb = BracketOf(yb, e);
  const Bracket kz = BracketOf(z, e);
  const __m128 ti = kFirst ? _mm256_cvtpd_ps(z) : kz.lo;
  const __m128 fa0 = kFirst ? _mm256_cvtpd_ps(ya) : ka.lo;
  const __m128 fb0 = kFirst ? _mm256_cvtpd_ps(yb) : kb.lo;
  const __m128 fa1 = _mm_add_ps(aim4, ti);
  const __m128 fb1 = _mm_sub_ps(aim4, ti);
  _mm256_storeu_ps(a, _mm256_set_m128(_mm_unpackhi_ps(fa0, fa1), _mm_unpacklo_ps(fa0, fa1)));
  _mm256_storeu_ps(b, _mm256_set_m128(_mm_unpackhi_ps(fb0, fb1), _mm_unpacklo_ps(fb0, fb1)));

  // valid: ar, br, bi finite (s is, so e is) and a.im no NaN. A lane is kept
  // when valid and its three brackets agree, or every operand is zero (e = 0),
  // or it is lane 0 of kFirst.
  const __m128 valid = _mm_and_ps(_mm_cmp_ps(s, _mm_set1_ps(kLargestFloat), _CMP_LE_OQ),
                                  _mm_cmp_ps(aim4, aim4, _CMP_ORD_Q));
  const __m128 agree = _mm_castsi128_ps(_mm_and_si128(_mm_and_si128(ka.agree, kb.agree), kz.agree));
  const __m128 kept = _mm_and_ps(valid, _mm_or_ps(agree, _mm_cmp_ps(s, _mm_setzero_ps(), _CMP_EQ_OQ)));
  int ok = _mm_movemask_ps(kept);
  if (kFirst) ok |= _mm_movemask_ps(valid) & 1;
  if (ok == 0xF) return;
  alignas(32) float oldA[8];
  alignas(32) float oldB[8];
  _mm256_store_ps(oldA, va);
  _mm256_store_ps(oldB, vb);
  X87RedoLanes(a, b, oldA, oldB, 4, static_cast<unsigned>(ok), tw, j, inverse);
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
