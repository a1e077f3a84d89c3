#include <cmath>

#include "dsp/carrier.h"
#include "dsp/ring_modulate.h"

namespace {

// The argument as RingModulate has always formed it: the product and the
// sum rounded to the 64-bit significand.
inline long double Argument(long double phase, int t) { return phase + static_cast<long double>(t) * CarrierStep; }

}  // namespace

int CarrierFramesPlain(float* buffer, long double phase, int first, int end) {
  for (int t = first; t < end; ++t) {
    const long double s = sinl(Argument(phase, t));
    buffer[2 * t] = static_cast<float>(s * buffer[2 * t]);
    buffer[2 * t + 1] = static_cast<float>(s * buffer[2 * t + 1]);
  }
  return end > first ? end - first : 0;
}

void CarrierArguments(long double phase, int first, int n, double* hi, double* lo) {
  for (int i = 0; i < n; ++i) {
    const long double x = Argument(phase, first + i);
    const double h = static_cast<double>(x);
    hi[i] = h;
    // Exact: at most 11 significant bits (carrier_certificate.h).
    lo[i] = static_cast<double>(x - static_cast<long double>(h));
  }
}
