// The certified butterflies, four at a time on AVX2 (see fft_certificate.h
// for why a certified lane equals the x87 result). Built with -mavx2 -mfma
// -ffp-contract=off; called only when the CPU has AVX2 and FMA.
#include <immintrin.h>

#include "dsp/fft_certificate.h"
#include "dsp/fft_stage.h"

namespace {

inline __m256d Abs(__m256d x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }

// Bit i set when lane i's float(y) is certified (fft_certificate.h).
inline int Certified(__m256d y, __m256d e, __m256d zero) {
  const __m256d lo = _mm256_sub_pd(y, e);
  const __m256d hi = _mm256_add_pd(y, e);
  const __m128i flo = _mm_castps_si128(_mm256_cvtpd_ps(lo));
  const __m128i fhi = _mm_castps_si128(_mm256_cvtpd_ps(hi));
  const int same = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(flo, fhi)));
  const int signKnown = _mm256_movemask_pd(
      _mm256_or_pd(_mm256_cmp_pd(lo, zero, _CMP_GT_OQ), _mm256_cmp_pd(hi, zero, _CMP_LT_OQ)));
  const int exact = _mm256_movemask_pd(_mm256_cmp_pd(e, zero, _CMP_EQ_OQ));
  return (same & signKnown) | exact;
}

// Bit i set when lane i's twiddle part is 0 or not below kSmallestTwiddle.
inline int UsableTwiddle(__m256d w, __m256d zero) {
  const __m256d a = Abs(w);
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(a, zero, _CMP_EQ_OQ),
                                         _mm256_cmp_pd(a, _mm256_set1_pd(kSmallestTwiddle), _CMP_GE_OQ)));
}

inline int Finite(__m128 x) {
  const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
  return _mm_movemask_ps(_mm_cmp_ps(a, _mm_set1_ps(kLargestFloat), _CMP_LE_OQ));
}

// Butterflies of twiddles j..j+3 between the four points at a and at b.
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
  const __m256d zero = _mm256_setzero_pd();

  const __m256d p1 = _mm256_mul_pd(wr, br);
  const __m256d p2 = _mm256_mul_pd(wi, bi);
  const __m256d td = _mm256_sub_pd(p1, p2);
  const __m256d yb = _mm256_sub_pd(ar, td);
  const __m256d ya = _mm256_add_pd(ar, td);
  const __m256d p3 = _mm256_mul_pd(wr, bi);
  const __m256d p4 = _mm256_mul_pd(wi, br);
  const __m256d z = _mm256_add_pd(p3, p4);
  const __m256d scale = _mm256_set1_pd(kCertificateScale);
  const __m256d e = _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(Abs(ar), Abs(p1)), Abs(p2)), scale);
  const __m256d ez = _mm256_mul_pd(_mm256_add_pd(Abs(p3), Abs(p4)), scale);

  const __m128 ti = _mm256_cvtpd_ps(z);
  const __m128 fa0 = _mm256_cvtpd_ps(ya);
  const __m128 fb0 = _mm256_cvtpd_ps(yb);
  const __m128 fa1 = _mm_add_ps(aim4, ti);
  const __m128 fb1 = _mm_sub_ps(aim4, ti);
  _mm256_storeu_ps(a, _mm256_set_m128(_mm_unpackhi_ps(fa0, fa1), _mm_unpacklo_ps(fa0, fa1)));
  _mm256_storeu_ps(b, _mm256_set_m128(_mm_unpackhi_ps(fb0, fb1), _mm_unpacklo_ps(fb0, fb1)));

  const int ok = Finite(are4) & Finite(aim4) & Finite(bre4) & Finite(bim4) & UsableTwiddle(wr, zero) &
                 UsableTwiddle(wi, zero) & Certified(ya, e, zero) & Certified(yb, e, zero) &
                 Certified(z, ez, zero);
  if (ok == 0xF) return;
  alignas(32) float oldA[8];
  alignas(32) float oldB[8];
  _mm256_store_ps(oldA, va);
  _mm256_store_ps(oldB, vb);
  for (int lane = 0; lane < 4; ++lane) {
    if ((ok >> lane) & 1) continue;
    float* pa = a + 2 * lane;
    float* pb = b + 2 * lane;
    pa[0] = oldA[2 * lane];
    pa[1] = oldA[2 * lane + 1];
    pb[0] = oldB[2 * lane];
    pb[1] = oldB[2 * lane + 1];
    X87ButterflyAt(pa, pb, tw, j + lane, inverse);
  }
}

}  // namespace

void StagePartAvx2(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse) {
  const __m256d flip = _mm256_set1_pd(inverse ? -0.0 : 0.0);
  // Twiddle 0 of the inverse keeps wi = +0 (not the conjugate's -0).
  const __m256d keepFirst = _mm256_castsi256_pd(_mm256_set_epi64x(-1, -1, -1, inverse && tw.first == 0 ? 0 : -1));
  for (int g = 0; g < n; g += 2 * h) {
    float* a = data + 2 * (g + tw.first);
    for (int j = 0; j < count; j += 4) {
      const __m256d wr = _mm256_loadu_pd(tw.wrHi + j);
      __m256d wi = _mm256_xor_pd(_mm256_loadu_pd(tw.wiHi + j), flip);
      if (j == 0) wi = _mm256_and_pd(wi, keepFirst);
      Four(a + 2 * j, a + 2 * (j + h), wr, wi, tw, j, inverse);
    }
  }
}
