#include "plain_fft.h"

#include <cmath>
#include <utility>

void PlainFft(float* data, int n, int sign) {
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
    long double wr = 1.0L;
    long double wi = 0.0L;
    for (int j = 0; j < h; ++j) {
      for (int g = 0; g < n; g += 2 * h) {
        float* a = data + 2 * (g + j);
        float* b = data + 2 * (g + j + h);
        const long double tr = wr * b[0] - wi * b[1];
        const float ti = static_cast<float>(wr * b[1] + wi * b[0]);
        b[0] = static_cast<float>(a[0] - tr);
        b[1] = static_cast<float>(static_cast<long double>(a[1]) - ti);
        a[0] = static_cast<float>(a[0] + tr);
        a[1] = static_cast<float>(static_cast<long double>(a[1]) + ti);
      }
      const long double wtemp2 = wr;
      wr = wr + (wr * wpr - wi * wpi);
      wi = wi * (wpr + 1.0L) + wtemp2 * wpi;
    }
  }
}
