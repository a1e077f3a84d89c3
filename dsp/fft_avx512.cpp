// The certified butterflies, eight at a time on AVX-512 F/DQ/VL (see
// fft_certificate.h for why a certified lane equals the x87 result). Built
// with -mavx512f -mavx512dq -mavx512vl -ffp-contract=off; called only when
// the CPU has them.
#include <immintrin.h>

#include "dsp/fft_certificate.h"
#include "dsp/fft_stage.h"

// The masked forms (all lanes) stand for the plain ones throughout: GCC 12's
// plain forms start from an undefined register and warn about it.
namespace {

inline __m256 Abs(__m256 x) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), x); }

// float(y - e) and float(y + e): where their bits agree, float(Y) has those
// bits too (fft_certificate.h).
inline __m256 BracketOf(__m512d y, __m512d e, __mmask8& agree) {
  const __m256 lo = _mm512_maskz_cvtpd_ps(0xFF, _mm512_sub_pd(y, e));
  const __m256 hi = _mm512_maskz_cvtpd_ps(0xFF, _mm512_add_pd(y, e));
  agree = _mm256_cmpeq_epi32_mask(_mm256_castps_si256(lo), _mm256_castps_si256(hi));
  return lo;
}

// The rounding error of a + b (TwoSum: exact under round to nearest).
inline __m512d SumError(__m512d a, __m512d b, __m512d s) {
  const __m512d bb = _mm512_sub_pd(s, a);
  return _mm512_add_pd(_mm512_sub_pd(a, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb));
}

// Lanes (among plain: twiddles that are doubles) where every double
// operation of the butterfly was exact (fft_certificate.h, exact chain).
inline __mmask8 ExactChain(__m512d ar, __m512d br, __m512d bi, __m512d wr, __m512d wi, __m512d p1, __m512d p2,
                           __m512d p3, __m512d p4, __m512d td, __m512d ya, __m512d yb, __m512d z, __mmask8 plain) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d negP2 = _mm512_sub_pd(zero, p2);
  const __m512d negTd = _mm512_sub_pd(zero, td);
  __mmask8 m = plain;
  m &= _mm512_cmp_pd_mask(_mm512_fmsub_pd(wr, br, p1), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(_mm512_fmsub_pd(wi, bi, p2), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(_mm512_fmsub_pd(wr, bi, p3), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(_mm512_fmsub_pd(wi, br, p4), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(SumError(p1, negP2, td), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(SumError(ar, td, ya), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(SumError(ar, negTd, yb), zero, _CMP_EQ_OQ);
  m &= _mm512_cmp_pd_mask(SumError(p3, p4, z), zero, _CMP_EQ_OQ);
  return m;
}

// Eight points as their real parts and their imaginary parts.
struct Halves {
  __m256 re;
  __m256 im;
};

inline Halves HalvesOf(__m512 soa) {
  return {_mm256_castpd_ps(_mm512_maskz_extractf64x4_pd(0xF, _mm512_castps_pd(soa), 0)),
          _mm512_maskz_extractf32x8_ps(0xFF, soa, 1)};
}
// Interleaved points (re, im, re, im, ...) to halves and back.
inline Halves Split(__m512 points) {
  const __m512i split = _mm512_set_epi32(15, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 0);
  return HalvesOf(_mm512_maskz_permutexvar_ps(0xFFFF, split, points));
}
inline __m512 Interleave(Halves h) {
  const __m512i join = _mm512_set_epi32(23, 7, 22, 6, 21, 5, 20, 4, 19, 3, 18, 2, 17, 1, 16, 0);
  return _mm512_permutex2var_ps(_mm512_castps256_ps512(h.re), join, _mm512_castps256_ps512(h.im));
}
// Halves as one vector, the real parts low (a two-source permutation: no
// undefined upper half).
inline __m512 Joined(Halves h) {
  const __m512i halves = _mm512_set_epi32(23, 22, 21, 20, 19, 18, 17, 16, 7, 6, 5, 4, 3, 2, 1, 0);
  return _mm512_permutex2var_ps(_mm512_castps256_ps512(h.re), halves, _mm512_castps256_ps512(h.im));
}

// Eight butterflies between the points a and b; oa, ob get the results.
// Returns the lanes that are certified (or exact: twiddle exactly (1, +0);
// or, among plain, an exact chain).
// kKeepY: the results are float(y) (needed where lanes are certified by
// exactness rather than by their bracket); else float(y - e), which is
// float(y) wherever the bracket certifies.
template <bool kKeepY>
inline __mmask8 Compute(Halves a, Halves b, __m512d wr, __m512d wi, __mmask8 exact, Halves& oa, Halves& ob,
                        __mmask8 plain = 0) {
  const __m512d ar = _mm512_maskz_cvtps_pd(0xFF, a.re);
  const __m512d br = _mm512_maskz_cvtps_pd(0xFF, b.re);
  const __m512d bi = _mm512_maskz_cvtps_pd(0xFF, b.im);

  const __m512d p1 = _mm512_mul_pd(wr, br);
  const __m512d p2 = _mm512_mul_pd(wi, bi);
  const __m512d td = _mm512_sub_pd(p1, p2);
  const __m512d yb = _mm512_sub_pd(ar, td);
  const __m512d ya = _mm512_add_pd(ar, td);
  const __m512d p3 = _mm512_mul_pd(wr, bi);
  const __m512d p4 = _mm512_mul_pd(wi, br);
  const __m512d z = _mm512_add_pd(p3, p4);
  // One bound for the three values: e = 2^-49 float(|ar| + |br| + |bi|).
  const __m256 s = _mm256_add_ps(_mm256_add_ps(Abs(a.re), Abs(b.re)), Abs(b.im));
  const __m512d e = _mm512_mul_pd(_mm512_maskz_cvtps_pd(0xFF, s), _mm512_set1_pd(kCertificateScale));

  __mmask8 agreeA, agreeB, agreeZ;
  const __m256 loA = BracketOf(ya, e, agreeA);
  const __m256 loB = BracketOf(yb, e, agreeB);
  const __m256 loZ = BracketOf(z, e, agreeZ);
  const __m256 ti = kKeepY ? _mm512_maskz_cvtpd_ps(0xFF, z) : loZ;
  oa.re = kKeepY ? _mm512_maskz_cvtpd_ps(0xFF, ya) : loA;
  ob.re = kKeepY ? _mm512_maskz_cvtpd_ps(0xFF, yb) : loB;
  oa.im = _mm256_add_ps(a.im, ti);
  ob.im = _mm256_sub_ps(a.im, ti);

  // valid: ar, br, bi finite (s is, so e is) and a.im no NaN. A valid lane
  // is kept when its three brackets agree, or every operand is zero (e = 0),
  // or it is exact.
  const __mmask8 valid = _mm256_cmp_ps_mask(s, _mm256_set1_ps(kLargestFloat), _CMP_LE_OQ) &
                         _mm256_cmp_ps_mask(a.im, a.im, _CMP_ORD_Q);
  const __mmask8 zero = _mm256_cmp_ps_mask(s, _mm256_setzero_ps(), _CMP_EQ_OQ);
  __mmask8 ok = valid & ((agreeA & agreeB & agreeZ) | zero | exact);
  if (kKeepY && static_cast<__mmask8>(~ok & valid & plain) != 0)
    ok = static_cast<__mmask8>(ok | (valid & ExactChain(ar, br, bi, wr, wi, p1, p2, p3, p4, td, ya, yb, z, plain)));
  return ok;
}

// The x87 redo of the lanes of ok left clear, from the points as they were
// before the butterflies (old*, interleaved).
inline void Redo(float* a, float* b, __m512 oldA, __m512 oldB, __mmask8 ok, const StageTwiddles& tw, int j,
                 bool inverse) {
  alignas(64) float savedA[16];
  alignas(64) float savedB[16];
  _mm512_store_ps(savedA, oldA);
  _mm512_store_ps(savedB, oldB);
  X87RedoLanes(a, b, savedA, savedB, 8, static_cast<unsigned>(ok), tw, j, inverse);
}

// Butterflies of twiddles j..j+7 between the eight points at a and at b.
// kFirst: j is twiddle 0 of the stage (lane 0 exact).
template <bool kFirst>
inline void Eight(float* a, float* b, __m512d wr, __m512d wi, const StageTwiddles& tw, int j, bool inverse) {
  const __m512 va = _mm512_loadu_ps(a);
  const __m512 vb = _mm512_loadu_ps(b);
  Halves oa, ob;
  const __mmask8 ok = Compute<kFirst>(Split(va), Split(vb), wr, wi, kFirst ? 1 : 0, oa, ob);
  _mm512_storeu_ps(a, Interleave(oa));
  _mm512_storeu_ps(b, Interleave(ob));
  if (ok != 0xFF) Redo(a, b, va, vb, ok, tw, j, inverse);
}

// Two stages at once (radix 4): the butterflies of stage h, twiddle j..j+7,
// on the points p, p + h, p + 2h, p + 3h, then those of stage 2h on their
// results (twiddles j.. and h + j..), in registers. Where a lane of the
// first stage needs the x87 unit, the first stage's results go through
// memory and the second stage runs as two plain steps.
template <bool kFirst>
inline void Pair(float* p, int h, __m512d w1r, __m512d w1i, __m512d w2r, __m512d w2i, __m512d w3r, __m512d w3i,
                 const StageTwiddles& tw1, const StageTwiddles& tw2, int j, bool inverse) {
  float* p1 = p + 2 * h;
  float* p2 = p + 4 * h;
  float* p3 = p + 6 * h;
  const __m512 v0 = _mm512_loadu_ps(p), v1 = _mm512_loadu_ps(p1);
  const __m512 v2 = _mm512_loadu_ps(p2), v3 = _mm512_loadu_ps(p3);
  const __mmask8 exact = kFirst ? 1 : 0;
  Halves y0, y1, y2, y3;
  const __mmask8 ok01 = Compute<kFirst>(Split(v0), Split(v1), w1r, w1i, exact, y0, y1);
  const __mmask8 ok23 = Compute<kFirst>(Split(v2), Split(v3), w1r, w1i, exact, y2, y3);
  if ((ok01 & ok23) != 0xFF) {
    _mm512_storeu_ps(p, Interleave(y0));
    _mm512_storeu_ps(p1, Interleave(y1));
    _mm512_storeu_ps(p2, Interleave(y2));
    _mm512_storeu_ps(p3, Interleave(y3));
    if (ok01 != 0xFF) Redo(p, p1, v0, v1, ok01, tw1, j, inverse);
    if (ok23 != 0xFF) Redo(p2, p3, v2, v3, ok23, tw1, j, inverse);
    Eight<kFirst>(p, p2, w2r, w2i, tw2, j, inverse);
    Eight<false>(p1, p3, w3r, w3i, tw2, j + h, inverse);
    return;
  }
  Halves z0, z1, z2, z3;
  const __mmask8 ok02 = Compute<kFirst>(y0, y2, w2r, w2i, exact, z0, z2);
  const __mmask8 ok13 = Compute<false>(y1, y3, w3r, w3i, 0, z1, z3);
  _mm512_storeu_ps(p, Interleave(z0));
  _mm512_storeu_ps(p1, Interleave(z1));
  _mm512_storeu_ps(p2, Interleave(z2));
  _mm512_storeu_ps(p3, Interleave(z3));
  if (ok02 != 0xFF) Redo(p, p2, Interleave(y0), Interleave(y2), ok02, tw2, j, inverse);
  if (ok13 != 0xFF) Redo(p1, p3, Interleave(y1), Interleave(y3), ok13, tw2, j + h, inverse);
}

// The stages h = 2 and 4: sixteen points (eight butterflies) at a time,
// lane k on point aOf[k] and its partner aOf[k] + h, twiddle aOf[k] mod h.
void SmallStage(float* data, int n, int h, const StageTwiddles& tw, bool inverse) {
  int aOf[8];
  for (int k = 0, c = 0; c < 16; ++c)
    if ((c & h) == 0) aOf[k++] = c;
  alignas(64) int gatherA[16], gatherB[16], scatter0[16], scatter1[16];
  alignas(64) double wrLanes[8], wiLanes[8];
  __mmask8 exact = 0;
  __mmask8 plain = 0;  // lanes whose twiddle parts are doubles (lo = 0)
  for (int k = 0; k < 8; ++k) {
    const int a = aOf[k], b = a + h, j = a & (h - 1);
    gatherA[k] = 2 * a;
    gatherA[8 + k] = 2 * a + 1;
    gatherB[k] = 2 * b;
    gatherB[8 + k] = 2 * b + 1;
    // Output float of point c from the a results (index < 16) or the b
    // results (16 + index): real part at lane k, imaginary at 8 + k.
    int* outA = a < 8 ? scatter0 : scatter1;
    outA[2 * (a & 7)] = k;
    outA[2 * (a & 7) + 1] = 8 + k;
    int* outB = b < 8 ? scatter0 : scatter1;
    outB[2 * (b & 7)] = 16 + k;
    outB[2 * (b & 7) + 1] = 24 + k;
    // Twiddle 0 is (1, +0) in both directions.
    wrLanes[k] = j == 0 ? 1.0 : tw.wrHi[j];
    wiLanes[k] = j == 0 ? 0.0 : (inverse ? -tw.wiHi[j] : tw.wiHi[j]);
    const bool isExact = j == 0 || ExactTwiddle(tw, j);
    if (isExact) exact = static_cast<__mmask8>(exact | (1u << k));
    if (!isExact && tw.wrLo[j] == 0.0 && tw.wiLo[j] == 0.0) plain = static_cast<__mmask8>(plain | (1u << k));
  }
  const __m512i ga = _mm512_load_si512(gatherA), gb = _mm512_load_si512(gatherB);
  const __m512i s0 = _mm512_load_si512(scatter0), s1 = _mm512_load_si512(scatter1);
  const __m512d wr = _mm512_load_pd(wrLanes), wi = _mm512_load_pd(wiLanes);
  for (int c = 0; c < n; c += 16) {
    float* p = data + 2 * c;
    const __m512 v0 = _mm512_loadu_ps(p);
    const __m512 v1 = _mm512_loadu_ps(p + 16);
    Halves ha, hb;
    const __mmask8 ok = Compute<true>(HalvesOf(_mm512_permutex2var_ps(v0, ga, v1)),
                                      HalvesOf(_mm512_permutex2var_ps(v0, gb, v1)), wr, wi, exact, ha, hb, plain);
    const __m512 oa = Joined(ha), ob = Joined(hb);
    _mm512_storeu_ps(p, _mm512_permutex2var_ps(oa, s0, ob));
    _mm512_storeu_ps(p + 16, _mm512_permutex2var_ps(oa, s1, ob));
    if (ok == 0xFF) continue;
    alignas(64) float saved[32];
    _mm512_store_ps(saved, v0);
    _mm512_store_ps(saved + 16, v1);
    for (int k = 0; k < 8; ++k) {
      if ((ok >> k) & 1) continue;
      const int a = aOf[k], b = a + h;
      p[2 * a] = saved[2 * a];
      p[2 * a + 1] = saved[2 * a + 1];
      p[2 * b] = saved[2 * b];
      p[2 * b + 1] = saved[2 * b + 1];
      X87ButterflyAt(p + 2 * a, p + 2 * b, tw, a & (h - 1), inverse);
    }
  }
}

}  // namespace

void StagePartAvx512(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse) {
  if (h < 8) {
    SmallStage(data, n, h, tw, inverse);
    return;
  }
  const __m512d flip = _mm512_set1_pd(inverse ? -0.0 : 0.0);
  // Twiddle 0 of the inverse keeps wi = +0 (not the conjugate's -0).
  const bool first = tw.first == 0;
  const __mmask8 keepFirst = inverse && first ? 0xFE : 0xFF;
  for (int g = 0; g < n; g += 2 * h) {
    float* a = data + 2 * (g + tw.first);
    for (int j = 0; j < count; j += 8) {
      const __m512d wr = _mm512_loadu_pd(tw.wrHi + j);
      const __m512d wi = _mm512_xor_pd(_mm512_loadu_pd(tw.wiHi + j), flip);
      if (j == 0 && first)
        Eight<true>(a, a + 2 * h, wr, _mm512_maskz_mov_pd(keepFirst, wi), tw, j, inverse);
      else
        Eight<false>(a + 2 * j, a + 2 * (j + h), wr, wi, tw, j, inverse);
    }
  }
}

void StagePairAvx512(float* data, int n, int h, const StageTwiddles& tw1, const StageTwiddles& tw2, bool inverse) {
  const __m512d flip = _mm512_set1_pd(inverse ? -0.0 : 0.0);
  // Twiddle 0 of the inverse keeps wi = +0 (not the conjugate's -0).
  const __mmask8 keepFirst = inverse ? 0xFE : 0xFF;
  for (int g = 0; g < n; g += 4 * h) {
    float* p = data + 2 * g;
    for (int j = 0; j < h; j += 8) {
      const __m512d w1r = _mm512_loadu_pd(tw1.wrHi + j);
      const __m512d w1i = _mm512_xor_pd(_mm512_loadu_pd(tw1.wiHi + j), flip);
      const __m512d w2r = _mm512_loadu_pd(tw2.wrHi + j);
      const __m512d w2i = _mm512_xor_pd(_mm512_loadu_pd(tw2.wiHi + j), flip);
      const __m512d w3r = _mm512_loadu_pd(tw2.wrHi + h + j);
      const __m512d w3i = _mm512_xor_pd(_mm512_loadu_pd(tw2.wiHi + h + j), flip);
      if (j == 0)
        Pair<true>(p, h, w1r, _mm512_maskz_mov_pd(keepFirst, w1i), w2r, _mm512_maskz_mov_pd(keepFirst, w2i), w3r,
                   w3i, tw1, tw2, j, inverse);
      else
        Pair<false>(p + 2 * j, h, w1r, w1i, w2r, w2i, w3r, w3i, tw1, tw2, j, inverse);
    }
  }
}
