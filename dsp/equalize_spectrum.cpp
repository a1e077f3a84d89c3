#include "dsp/equalize_spectrum.h"

#include "dsp/gain_curve.h"

void EqualizeSpectrum(float* work, float* scratch, int n) {
  const SharedFloat* left = LeftGainCurve;
  const SharedFloat* right = RightGainCurve;
  // Below 4 points a curve has no entry that holds a value (entries 2..n-1).
  const bool haveCurves = left != nullptr && right != nullptr && n >= 4;
  constexpr float half = 0.5f;

  scratch[0] = work[1];
  scratch[1] = 0.0f;
  work[1] = 0.0f;

  const int halfN = n / 2;
  for (int k = 1; k <= halfN; ++k) {
    const int m = n - k;
    const long double a = work[2 * k];
    const long double b = work[2 * k + 1];
    const long double c = work[2 * m];
    const long double d = work[2 * m + 1];
    const long double rep = half * (a + c);
    const float rem = static_cast<float>(half * (a - c));
    const float aip = static_cast<float>(half * (b + d));
    const float aim = static_cast<float>(half * (b - d));
    float gL = 1.0f;
    float gR = 1.0f;
    if (haveCurves) {
      const int e = GainEntryOfBin(k);
      gL = left[e].load();
      gR = right[e].load();
    }
    const float leftRe = static_cast<float>(gL * rep);
    const float leftIm = static_cast<float>(static_cast<long double>(gL) * aim);
    const float rightRe = static_cast<float>(static_cast<long double>(gR) * rem);
    const float rightIm = static_cast<float>(static_cast<long double>(gR) * aip);
    work[2 * k] = leftRe;
    work[2 * k + 1] = leftIm;
    work[2 * m] = leftRe;
    work[2 * m + 1] = -leftIm;
    scratch[2 * k] = rightRe;
    scratch[2 * k + 1] = rightIm;
    scratch[2 * m] = rightRe;
    scratch[2 * m + 1] = -rightIm;
  }

  // A float sum of two floats equals the extended sum rounded to float (the
  // extended format has more than twice the float's precision), so these
  // passes run in float and vectorize.
  for (int f = 1; f <= n; ++f) work[f] = work[f] + scratch[f];
  for (int f = n + 1; f < 2 * n; ++f) work[f] = work[f] - scratch[f];
}
