#include "plain_fft.h"

#include <cmath>
#include <utility>

namespace {

// Keeps the operation that made x in Real: without the empty asm the
// compiler folds "float of the extended sum of two floats" into an SSE float
// addition (the same number, but not the same NaN payload).
template <class Real>
float Rounded(Real x) {
  if constexpr (sizeof(Real) > sizeof(double)) asm("" : "+t"(x));
  return static_cast<float>(x);
}

}  // namespace

template <class Real>
void PlainFftIn(float* data, int n, int sign) {
  int q = 0;
  for (int p = 0; p < n; ++p) {
    if (q > p) {
      std::swap(data[2 * p], data[2 * q]);
      std::swap(data[2 * p + 1], data[2 * q + 1]);
    }
    int m = n / 2;
    while (m >= 1 && q >= m) {
      q -= m;
      m /= 2;
    }
    q += m;
  }
  for (int h = 1; h < n; h *= 2) {
    const long double theta = sign * 6.2831855f / static_cast<long double>(2 * h);
    const long double wtemp = sinl(0.5L * theta);
    const float wpr = static_cast<float>(-2.0L * wtemp * wtemp);
    const float wpi = static_cast<float>(sinl(theta));
    Real wr = 1.0;
    Real wi = 0.0;
    for (int j = 0; j < h; ++j) {
      for (int g = 0; g < n; g += 2 * h) {
        float* a = data + 2 * (g + j);
        float* b = data + 2 * (g + j + h);
        const Real tr = wr * b[0] - wi * b[1];
        const float ti = static_cast<float>(wr * b[1] + wi * b[0]);
        b[0] = static_cast<float>(a[0] - tr);
        b[1] = Rounded<Real>(static_cast<Real>(a[1]) - ti);
        a[0] = static_cast<float>(a[0] + tr);
        a[1] = Rounded<Real>(static_cast<Real>(a[1]) + ti);
      }
      const Real wtemp2 = wr;
      wr = wr + (wr * wpr - wi * wpi);
      wi = wi * (wpr + static_cast<Real>(1.0)) + wtemp2 * wpi;
    }
  }
}

template void PlainFftIn<long double>(float*, int, int);
template void PlainFftIn<double>(float*, int, int);
