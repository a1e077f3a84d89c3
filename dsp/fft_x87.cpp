// The butterflies on the x87 unit: the reference arithmetic, the path of
// CPUs without AVX2 and the SIMD paths' fallback lanes.
#include "dsp/fft_stage.h"

namespace {

inline long double Whole(const double* hi, const double* lo, int j) {
  return static_cast<long double>(hi[j]) + static_cast<long double>(lo[j]);
}

inline void TwiddleAt(const StageTwiddles& tw, int j, bool inverse, long double& wr, long double& wi) {
  wr = Whole(tw.wrHi, tw.wrLo, j);
  wi = Whole(tw.wiHi, tw.wiLo, j);
  if (inverse) wi = tw.first + j == 0 ? 0.0L : -wi;
}

// An extended value of two floats, rounded to float. The empty asm keeps the
// operation on the x87 unit: without it the compiler folds "float of the
// extended sum of two floats" into an SSE float addition (the same number,
// but not the same NaN payload).
inline float OnX87(long double x) {
  asm("" : "+t"(x));
  return static_cast<float>(x);
}

inline void Butterfly(float* a, float* b, long double wr, long double wi) {
  const long double tr = wr * b[0] - wi * b[1];
  const float ti = static_cast<float>(wr * b[1] + wi * b[0]);
  const float are = a[0];
  const float aim = a[1];
  b[0] = static_cast<float>(are - tr);
  a[0] = static_cast<float>(are + tr);
  // aim and ti are both floats: their float sum and difference equal the
  // extended ones rounded to float (the extended format has more than twice
  // the float's precision), so these two run on SSE and spare the x87 unit.
  // Not for NaNs: SSE keeps one operand's payload, the x87 unit the larger.
  if (aim == aim && ti == ti) {
    b[1] = aim - ti;
    a[1] = aim + ti;
  } else {
    b[1] = OnX87(static_cast<long double>(aim) - ti);
    a[1] = OnX87(static_cast<long double>(aim) + ti);
  }
}

}  // namespace

void StagePartX87(float* data, int n, int h, const StageTwiddles& tw, int count, bool inverse) {
  if (2 * h == n) {
    float* a = data + 2 * tw.first;
    for (int j = 0; j < count; ++j) {
      long double wr, wi;
      TwiddleAt(tw, j, inverse, wr, wi);
      Butterfly(a + 2 * j, a + 2 * (j + h), wr, wi);
    }
    return;
  }
  // Two groups share each twiddle (the group count is a power of two).
  for (int g = 0; g < n; g += 4 * h) {
    float* a = data + 2 * (g + tw.first);
    for (int j = 0; j < count; ++j) {
      long double wr, wi;
      TwiddleAt(tw, j, inverse, wr, wi);
      float* p = a + 2 * j;
      Butterfly(p, p + 2 * h, wr, wi);
      Butterfly(p + 4 * h, p + 6 * h, wr, wi);
    }
  }
}

void X87ButterflyAt(float* a, float* b, const StageTwiddles& tw, int j, bool inverse) {
  long double wr, wi;
  TwiddleAt(tw, j, inverse, wr, wi);
  Butterfly(a, b, wr, wi);
}

void X87RedoLanes(float* a, float* b, const float* oldA, const float* oldB, int lanes, unsigned certified,
                  const StageTwiddles& tw, int j, bool inverse) {
  for (int lane = 0; lane < lanes; ++lane) {
    if ((certified >> lane) & 1u) continue;
    float* pa = a + 2 * lane;
    float* pb = b + 2 * lane;
    pa[0] = oldA[2 * lane];
    pa[1] = oldA[2 * lane + 1];
    pb[0] = oldB[2 * lane];
    pb[1] = oldB[2 * lane + 1];
    X87ButterflyAt(pa, pb, tw, j + lane, inverse);
  }
}

void X87FirstButterfly(float* a, float* b) {
  Butterfly(a, b, 1.0L, 0.0L);
}
