// The certified carrier, eight frames at a time on AVX-512 F/DQ/VL (see
// carrier_certificate.h for why a certified sample equals the sinl result).
// Built with -mavx512f -mavx512dq -mavx512vl -mfma -ffp-contract=off; called
// only when the CPU has them.
#include <immintrin.h>

#include "dsp/carrier.h"
#include "dsp/carrier_certificate.h"

// The masked forms (all lanes) stand for the plain ones: GCC 12's plain forms
// start from an undefined register and warn about it.
namespace {

inline __m512d Set(double x) { return _mm512_set1_pd(x); }
inline __m512d Abs(__m512d x) { return _mm512_andnot_pd(Set(-0.0), x); }

// s for eight arguments xh + xl, NaN in the lanes outside the fast range
// (their samples then certify nothing).
inline __m512d Sine(__m512d xh, __m512d xl) {
  const __mmask8 inRange = _mm512_cmp_pd_mask(Abs(xh), Set(kCarrierLimit), _CMP_LT_OQ);
  const __m512d k =
      _mm512_maskz_roundscale_pd(0xFF, _mm512_mul_pd(xh, Set(kTwoOverPi)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const __m512d r1 = _mm512_fnmadd_pd(k, Set(kHalfPiHi), xh);
  const __m512d a = _mm512_fnmadd_pd(k, Set(kHalfPiLo), r1);
  const __m512d r = _mm512_add_pd(a, xl);
  const __m512d z = _mm512_mul_pd(r, r);
  __m512d h = Set(kSinP[7]);
  for (int j = 6; j >= 0; --j) h = _mm512_fmadd_pd(h, z, Set(kSinP[j]));
  const __m512d sinR = _mm512_fmadd_pd(_mm512_mul_pd(r, z), h, r);
  __m512d c = Set(kCosW[8]);
  for (int j = 7; j >= 0; --j) c = _mm512_fmadd_pd(c, z, Set(kCosW[j]));
  const __m512d cosR = _mm512_fmadd_pd(z, c, Set(1.0));
  const __m512i bits = _mm512_castpd_si512(_mm512_add_pd(k, Set(kQuadrantShift)));
  const __m512i one = _mm512_set1_epi64(1);
  const __mmask8 odd = _mm512_cmpeq_epi64_mask(_mm512_and_si512(bits, one), one);
  const __m512i flip = _mm512_maskz_slli_epi64(0xFF, _mm512_and_si512(bits, _mm512_set1_epi64(2)), 62);
  const __m512d s = _mm512_xor_pd(_mm512_mask_blend_pd(odd, sinR, cosR), _mm512_castsi512_pd(flip));
  return _mm512_mask_blend_pd(inRange, Set(__builtin_nan("")), s);
}

// Lane i set when float(p) is certified for the sample b and the sine s.
inline __mmask8 Certified(__m512d p, __m512d b, __m512d s, __m256 f) {
  const __m512d fd = _mm512_maskz_cvtps_pd(0xFF, f);
  const __m512d lead = _mm512_and_pd(_mm512_mul_pd(fd, Set(kCarrierLeadScale)),
                                     _mm512_castsi512_pd(_mm512_set1_epi64(0x7FF0000000000000)));
  const __m512d room = _mm512_mul_pd(lead, Set(kCarrierRoomScale));
  const __m512d e = _mm512_mul_pd(Abs(b), Set(kCarrierMargin));
  const __m512d off = _mm512_add_pd(Abs(_mm512_sub_pd(p, fd)), e);
  const __mmask8 zero = _mm512_cmp_pd_mask(b, _mm512_setzero_pd(), _CMP_EQ_OQ) &
                        _mm512_cmp_pd_mask(Abs(s), Set(kCarrierSignBound), _CMP_GT_OQ);
  return _mm512_cmp_pd_mask(off, room, _CMP_LT_OQ) | zero;
}

// Frames t .. t+7 (sixteen floats at frame t); xh, xl their arguments.
// Returns the frames left to sinl.
inline int Eight(float* buffer, long double phase, int t, const double* xh, const double* xl) {
  float* p = buffer + 2 * t;
  const __m512d s = Sine(_mm512_loadu_pd(xh), _mm512_loadu_pd(xl));
  const __m512 v = _mm512_loadu_ps(p);
  const __m256 lo = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(v), 0));
  const __m256 hi = _mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(v), 1));
  const __m512d bLo = _mm512_maskz_cvtps_pd(0xFF, lo);
  const __m512d bHi = _mm512_maskz_cvtps_pd(0xFF, hi);
  const __m512d sLo = _mm512_maskz_permutexvar_pd(0xFF, _mm512_set_epi64(3, 3, 2, 2, 1, 1, 0, 0), s);
  const __m512d sHi = _mm512_maskz_permutexvar_pd(0xFF, _mm512_set_epi64(7, 7, 6, 6, 5, 5, 4, 4), s);
  const __m512d pLo = _mm512_mul_pd(sLo, bLo);
  const __m512d pHi = _mm512_mul_pd(sHi, bHi);
  const __m256 fLo = _mm512_maskz_cvtpd_ps(0xFF, pLo);
  const __m256 fHi = _mm512_maskz_cvtpd_ps(0xFF, pHi);
  const unsigned ok = static_cast<unsigned>(Certified(pLo, bLo, sLo, fLo)) |
                      static_cast<unsigned>(Certified(pHi, bHi, sHi, fHi)) << 8;
  // A frame is written only when both its samples are certified.
  unsigned frames = ok & (ok >> 1) & 0x5555u;
  frames |= frames << 1;
  const __m512i halves = _mm512_set_epi32(23, 22, 21, 20, 19, 18, 17, 16, 7, 6, 5, 4, 3, 2, 1, 0);
  const __m512 f = _mm512_permutex2var_ps(_mm512_castps256_ps512(fLo), halves, _mm512_castps256_ps512(fHi));
  _mm512_storeu_ps(p, _mm512_mask_blend_ps(static_cast<__mmask16>(frames), v, f));
  if (frames == 0xFFFFu) return 0;
  int plain = 0;
  for (int i = 0; i < 8; ++i)
    if (((frames >> (2 * i)) & 1u) == 0) plain += CarrierFramesPlain(buffer, phase, t + i, t + i + 1);
  return plain;
}

}  // namespace

int CarrierFramesAvx512(float* buffer, long double phase, int frames) {
  alignas(64) double xh[kCarrierChunk];
  alignas(64) double xl[kCarrierChunk];
  const int whole = frames - frames % 8;
  int plain = 0;
  for (int t0 = 0; t0 < whole; t0 += kCarrierChunk) {
    const int n = whole - t0 < kCarrierChunk ? whole - t0 : kCarrierChunk;
    CarrierArguments(phase, t0, n, xh, xl);
    for (int i = 0; i < n; i += 8) plain += Eight(buffer, phase, t0 + i, xh + i, xl + i);
  }
  return plain + CarrierFramesPlain(buffer, phase, whole, frames);
}
