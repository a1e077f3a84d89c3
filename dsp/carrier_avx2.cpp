// The certified carrier, four frames at a time on AVX2 + FMA (see
// carrier_certificate.h for why a certified sample equals the sinl result).
// Built with -mavx2 -mfma -ffp-contract=off; called only when the CPU has
// AVX2 and FMA.
#include <immintrin.h>

#include "dsp/carrier.h"
#include "dsp/carrier_certificate.h"

namespace {

inline __m256d Set(double x) { return _mm256_set1_pd(x); }
inline __m256d Abs(__m256d x) { return _mm256_andnot_pd(Set(-0.0), x); }

// s for four arguments xh + xl, NaN in the lanes outside the fast range
// (their samples then certify nothing).
inline __m256d Sine(__m256d xh, __m256d xl) {
  const __m256d inRange = _mm256_cmp_pd(Abs(xh), Set(kCarrierLimit), _CMP_LT_OQ);
  const __m256d k = _mm256_round_pd(_mm256_mul_pd(xh, Set(kTwoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m256d r1 = _mm256_fnmadd_pd(k, Set(kHalfPiHi), xh);
  const __m256d a = _mm256_fnmadd_pd(k, Set(kHalfPiLo), r1);
  const __m256d r = _mm256_add_pd(a, xl);
  const __m256d z = _mm256_mul_pd(r, r);
  __m256d h = Set(kSinP[7]);
  for (int j = 6; j >= 0; --j) h = _mm256_fmadd_pd(h, z, Set(kSinP[j]));
  const __m256d sinR = _mm256_fmadd_pd(_mm256_mul_pd(r, z), h, r);
  __m256d c = Set(kCosW[8]);
  for (int j = 7; j >= 0; --j) c = _mm256_fmadd_pd(c, z, Set(kCosW[j]));
  const __m256d cosR = _mm256_fmadd_pd(z, c, Set(1.0));
  const __m256i bits = _mm256_castpd_si256(_mm256_add_pd(k, Set(kQuadrantShift)));
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256d odd = _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(bits, one), one));
  const __m256i flip = _mm256_slli_epi64(_mm256_and_si256(bits, _mm256_set1_epi64x(2)), 62);
  const __m256d s = _mm256_xor_pd(_mm256_blendv_pd(sinR, cosR, odd), _mm256_castsi256_pd(flip));
  return _mm256_blendv_pd(Set(__builtin_nan("")), s, inRange);
}

// Bit i set when float(p) is certified for the sample b and the sine s.
inline int Certified(__m256d p, __m256d b, __m256d s, __m128 f) {
  const __m256d fd = _mm256_cvtps_pd(f);
  const __m256d lead = _mm256_and_pd(_mm256_mul_pd(fd, Set(kCarrierLeadScale)),
                                     _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FF0000000000000)));
  const __m256d room = _mm256_mul_pd(lead, Set(kCarrierRoomScale));
  const __m256d e = _mm256_mul_pd(Abs(b), Set(kCarrierMargin));
  const __m256d off = _mm256_add_pd(Abs(_mm256_sub_pd(p, fd)), e);
  const __m256d zero = _mm256_and_pd(_mm256_cmp_pd(b, _mm256_setzero_pd(), _CMP_EQ_OQ),
                                     _mm256_cmp_pd(Abs(s), Set(kCarrierSignBound), _CMP_GT_OQ));
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_cmp_pd(off, room, _CMP_LT_OQ), zero));
}

// Frames t .. t+3 (eight floats at frame t); xh, xl their arguments.
// Returns the frames left to sinl.
inline int Four(float* buffer, long double phase, int t, const double* xh, const double* xl) {
  float* p = buffer + 2 * t;
  const __m256d s = Sine(_mm256_loadu_pd(xh), _mm256_loadu_pd(xl));
  const __m256 v = _mm256_loadu_ps(p);
  const __m256d bLo = _mm256_cvtps_pd(_mm256_castps256_ps128(v));
  const __m256d bHi = _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
  const __m256d sLo = _mm256_permute4x64_pd(s, 0x50);  // s0 s0 s1 s1
  const __m256d sHi = _mm256_permute4x64_pd(s, 0xFA);  // s2 s2 s3 s3
  const __m256d pLo = _mm256_mul_pd(sLo, bLo);
  const __m256d pHi = _mm256_mul_pd(sHi, bHi);
  const __m128 fLo = _mm256_cvtpd_ps(pLo);
  const __m128 fHi = _mm256_cvtpd_ps(pHi);
  const unsigned ok = static_cast<unsigned>(Certified(pLo, bLo, sLo, fLo)) |
                      static_cast<unsigned>(Certified(pHi, bHi, sHi, fHi)) << 4;
  const unsigned frames = ok & (ok >> 1) & 0x55u;
  if (frames == 0x55u) {
    _mm256_storeu_ps(p, _mm256_insertf128_ps(_mm256_castps128_ps256(fLo), fHi, 1));
    return 0;
  }
  // A frame is written only when both its samples are certified; the others
  // keep their samples for sinl.
  alignas(32) float f[8];
  _mm_store_ps(f, fLo);
  _mm_store_ps(f + 4, fHi);
  int plain = 0;
  for (int i = 0; i < 4; ++i) {
    if (((frames >> (2 * i)) & 1u) != 0) {
      p[2 * i] = f[2 * i];
      p[2 * i + 1] = f[2 * i + 1];
    } else {
      plain += CarrierFramesPlain(buffer, phase, t + i, t + i + 1);
    }
  }
  return plain;
}

}  // namespace

int CarrierFramesAvx2(float* buffer, long double phase, int frames) {
  alignas(32) double xh[kCarrierChunk];
  alignas(32) double xl[kCarrierChunk];
  const int whole = frames - frames % 4;
  int plain = 0;
  for (int t0 = 0; t0 < whole; t0 += kCarrierChunk) {
    const int n = whole - t0 < kCarrierChunk ? whole - t0 : kCarrierChunk;
    CarrierArguments(phase, t0, n, xh, xl);
    for (int i = 0; i < n; i += 4) plain += Four(buffer, phase, t0 + i, xh + i, xl + i);
  }
  return plain + CarrierFramesPlain(buffer, phase, whole, frames);
}
