// The certified carrier, two frames at a time in SSE2 double (part of every
// x86-64 CPU), from arguments reduced on the x87 unit: the scalar form of
// carrier_certificate.h. Built with -ffp-contract=off.
#include <emmintrin.h>

#include "dsp/carrier.h"
#include "dsp/carrier_certificate.h"

namespace {

inline __m128d Set(double x) { return _mm_set1_pd(x); }
inline __m128d Abs(__m128d x) { return _mm_andnot_pd(Set(-0.0), x); }

// s for two reduced arguments (NaN stays NaN and certifies nothing).
inline __m128d Sine(__m128d r, __m128i quadrant) {
  const __m128d z = _mm_mul_pd(r, r);
  __m128d h = Set(kSinP[7]);
  for (int j = 6; j >= 0; --j) h = _mm_add_pd(_mm_mul_pd(h, z), Set(kSinP[j]));
  const __m128d sinR = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, z), h));
  __m128d c = Set(kCosW[8]);
  for (int j = 7; j >= 0; --j) c = _mm_add_pd(_mm_mul_pd(c, z), Set(kCosW[j]));
  const __m128d cosR = _mm_add_pd(Set(1.0), _mm_mul_pd(z, c));
  const __m128d useCos =
      _mm_castsi128_pd(_mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(quadrant, _mm_set1_epi64x(1))));
  const __m128i flip = _mm_slli_epi64(_mm_and_si128(quadrant, _mm_set1_epi64x(2)), 62);
  const __m128d v = _mm_or_pd(_mm_and_pd(useCos, cosR), _mm_andnot_pd(useCos, sinR));
  return _mm_xor_pd(v, _mm_castsi128_pd(flip));
}

// Bit i set when float(p) is certified for the sample b and the sine s.
inline int Certified(__m128d p, __m128d b, __m128d s, __m128 f) {
  const __m128d fd = _mm_cvtps_pd(f);
  const __m128d lead =
      _mm_and_pd(_mm_mul_pd(fd, Set(kCarrierLeadScale)), _mm_castsi128_pd(_mm_set1_epi64x(0x7FF0000000000000)));
  const __m128d room = _mm_mul_pd(lead, Set(kCarrierRoomScale));
  const __m128d e = _mm_mul_pd(Abs(b), Set(kCarrierMargin));
  const __m128d off = _mm_add_pd(Abs(_mm_sub_pd(p, fd)), e);
  const __m128d zero = _mm_and_pd(_mm_cmpeq_pd(b, _mm_setzero_pd()), _mm_cmpgt_pd(Abs(s), Set(kCarrierSignBound)));
  return _mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(off, room), zero));
}

// Frames t, t+1 (four floats at frame t); r, quadrant their reductions.
// Returns the frames left to sinl.
inline int Two(float* buffer, long double phase, int t, const double* r, const double* quadrant) {
  float* p = buffer + 2 * t;
  const __m128d s = Sine(_mm_loadu_pd(r), _mm_castpd_si128(_mm_loadu_pd(quadrant)));
  const __m128 v = _mm_loadu_ps(p);
  const __m128d b0 = _mm_cvtps_pd(v);
  const __m128d b1 = _mm_cvtps_pd(_mm_movehl_ps(v, v));
  const __m128d s0 = _mm_unpacklo_pd(s, s);
  const __m128d s1 = _mm_unpackhi_pd(s, s);
  const __m128d p0 = _mm_mul_pd(s0, b0);
  const __m128d p1 = _mm_mul_pd(s1, b1);
  const __m128 f0 = _mm_cvtpd_ps(p0);
  const __m128 f1 = _mm_cvtpd_ps(p1);
  const int ok0 = Certified(p0, b0, s0, f0);
  const int ok1 = Certified(p1, b1, s1, f1);
  if (ok0 == 3 && ok1 == 3) {
    _mm_storeu_ps(p, _mm_movelh_ps(f0, f1));
    return 0;
  }
  // A frame is written only when both its samples are certified; the other
  // keeps its samples for sinl.
  int plain = 0;
  if (ok0 == 3) {
    _mm_storel_pi(reinterpret_cast<__m64*>(p), f0);
  } else {
    plain += CarrierFramesPlain(buffer, phase, t, t + 1);
  }
  if (ok1 == 3) {
    _mm_storel_pi(reinterpret_cast<__m64*>(p + 2), f1);
  } else {
    plain += CarrierFramesPlain(buffer, phase, t + 1, t + 2);
  }
  return plain;
}

}  // namespace

int CarrierFramesSse2(float* buffer, long double phase, int frames) {
  alignas(16) double r[kCarrierChunk];
  alignas(16) double quadrant[kCarrierChunk];
  const int whole = frames - frames % 2;
  int plain = 0;
  for (int t0 = 0; t0 < whole; t0 += kCarrierChunk) {
    const int n = whole - t0 < kCarrierChunk ? whole - t0 : kCarrierChunk;
    CarrierReduced(phase, t0, n, r, quadrant);
    for (int i = 0; i < n; i += 2) plain += Two(buffer, phase, t0 + i, r + i, quadrant + i);
  }
  return plain + CarrierFramesPlain(buffer, phase, whole, frames);
}
