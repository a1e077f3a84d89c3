#include <cmath>

#include "dsp/carrier.h"
#include "dsp/carrier_certificate.h"
#include "dsp/ring_modulate.h"

namespace {

// The argument as RingModulate has always formed it: the product and the
// sum rounded to the 64-bit significand.
inline long double Argument(long double phase, int t) { return phase + static_cast<long double>(t) * CarrierStep; }

inline void PlainFrame(float* frame, long double x) {
  const long double s = sinl(x);
  frame[0] = static_cast<float>(s * frame[0]);
  frame[1] = static_cast<float>(s * frame[1]);
}

// The x87 reduction of the scalar carrier (carrier_certificate.h): 2/pi to
// 64 bits, 1.5 * 2^63, and pi/2 in four pieces, the first three short enough
// that k times them is exact.
constexpr long double kTwoOverPiX87 = 0xa2f9836e4e44152ap-64L;
constexpr long double kRoundShift = 0x1.8p63L;
constexpr long double kHalfPi1 = 0xc90fep-19L;
constexpr long double kHalfPi2 = -0xabbcp-36L;
constexpr long double kHalfPi3 = 0xb461p-54L;
constexpr long double kHalfPi4 = 0xd313198a2e037073p-121L;

}  // namespace

int CarrierFramesPlain(float* buffer, long double phase, int first, int end) {
  for (int t = first; t < end; ++t) PlainFrame(buffer + 2 * t, Argument(phase, t));
  return end > first ? end - first : 0;
}

void CarrierReduced(long double phase, int first, int n, double* r, double* quadrant) {
  for (int i = 0; i < n; ++i) {
    const long double x = Argument(phase, first + i);
    if (!(fabsl(x) < static_cast<long double>(kCarrierLimit))) {
      r[i] = __builtin_nan("");
      quadrant[i] = kQuadrantShift;
      continue;
    }
    const long double k = (x * kTwoOverPiX87 + kRoundShift) - kRoundShift;
    r[i] = static_cast<double>((((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3) - k * kHalfPi4);
    quadrant[i] = static_cast<double>(k) + kQuadrantShift;  // k is exact in double
  }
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
