// The certified butterflies, four at a time on AVX2 (see fft_certificate.h
// for why a certified lane equals the x87 result). Built with -mavx2 -mfma
// -ffp-contract=off; called only when the CPU has AVX2 and FMA.
#include <immintrin.h>

#include "dsp/fft_certificate.h"
#include "dsp/fft_stage.h"

namespace {

inline __m256d Abs(__m256d x) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), x); }

// Bit i set when f = float(y) is certified (fft_certificate.h): f finite
// and |y - f| + e below the room to f's rounding boundary, or e = 0.
inline int Certified(__m256d y, __m256d e, __m128 f, __m256d zero) {
  const __m256d fd = _mm256_cvtps_pd(f);
  // f's leading power, one binade lower when |f| is itself a power of two.
  const __m256d lead = _mm256_and_pd(_mm256_mul_pd(fd, _mm256_set1_pd(kLeadScale)),
                                     _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000)));
  const __m256d room = _mm256_mul_pd(lead, _mm256_set1_pd(kRoomScale));
  const __m256d off = _mm256_add_pd(Abs(_mm256_sub_pd(y, fd)), e);
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(off, room, _CMP_LT_OQ), _mm256_cmp_pd(e, zero, _CMP_EQ_OQ)));
}

inline int Finite(__m128 x) {
  const __m128 a = _mm_andnot_ps(_mm_set1_ps(-0.0f), x);
  return _mm_movemask_ps(_mm_cmp_ps(a, _mm_set1_ps(kLargestFloat), _CMP_LE_OQ));
}

// Butterflies of twiddles j..j+3 between the four points at a and at b.
inline void Four(float* a, float* b, __m256d wr, __m256d wi, const StageTwiddles& tw, int j, bool inverse,
                 int exact) {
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

  // Twiddle 0 (lane 0 when exact is set) is exactly (1, +0): every operation
  // but the sums ar +/- br is exact, and those round to double and then to
  // float, which is the same as rounding once to float (53 >= 2 * 24 + 2), as
  // the x87 unit does from its 64 bits. Its lane needs only finite inputs.
  const int finite = Finite(are4) & Finite(aim4) & Finite(bre4) & Finite(bim4);
  const int certified = Certified(ya, e, fa0, zero) &
                        Certified(yb, e, fb0, zero) & Certified(z, ez, ti, zero);
  const int ok = finite & (certified | exact);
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
  const __m256d keepFirst = _mm256_castsi256_pd(_mm256_set_epi64x(-1, -1, -1, inverse && tw.first == 0 ? 0 : -1));
  for (int g = 0; g < n; g += 2 * h) {
    float* a = data + 2 * (g + tw.first);
    for (int j = 0; j < count; j += 4) {
      const __m256d wr = _mm256_loadu_pd(tw.wrHi + j);
      __m256d wi = _mm256_xor_pd(_mm256_loadu_pd(tw.wiHi + j), flip);
      if (j == 0) wi = _mm256_and_pd(wi, keepFirst);
      Four(a + 2 * j, a + 2 * (j + h), wr, wi, tw, j, inverse, j + tw.first == 0 ? 1 : 0);
    }
  }
}
