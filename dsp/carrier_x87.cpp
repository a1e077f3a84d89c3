#include <cmath>
#include <cstdint>
#include <cstring>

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

// s for the argument x; false outside the fast range.
inline bool ScalarSine(long double x, double& s) {
  if (!(fabsl(x) < static_cast<long double>(kCarrierLimit))) return false;
  const long double k = (x * kTwoOverPiX87 + kRoundShift) - kRoundShift;
  const long double r = (((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3) - k * kHalfPi4;
  const double rd = static_cast<double>(r);
  // k mod 4 from the low bits of k + 1.5 * 2^52 (k is exact in double).
  const double shifted = static_cast<double>(k) + kQuadrantShift;
  std::uint64_t quadrant;
  std::memcpy(&quadrant, &shifted, sizeof quadrant);
  const double z = rd * rd;
  double h = kSinP[7];
  for (int j = 6; j >= 0; --j) h = h * z + kSinP[j];
  const double sinR = rd + (rd * z) * h;
  double c = kCosW[8];
  for (int j = 7; j >= 0; --j) c = c * z + kCosW[j];
  const double cosR = 1.0 + z * c;
  const double v = (quadrant & 1) != 0 ? cosR : sinR;
  s = (quadrant & 2) != 0 ? -v : v;
  return true;
}

// float(p) certified for the sample b and the sine s.
inline bool Certified(double p, double b, double s, float f) {
  const double fd = f;
  std::uint64_t bits;
  const double scaled = fd * kLeadScale;
  std::memcpy(&bits, &scaled, sizeof bits);
  bits &= 0x7FF0000000000000u;
  double lead;
  std::memcpy(&lead, &bits, sizeof lead);
  const double off = std::fabs(p - fd) + std::fabs(b) * kCertificateScale;
  return off < lead * kRoomScale || (b == 0.0 && std::fabs(s) > kCarrierSignBound);
}

}  // namespace

int CarrierFramesPlain(float* buffer, long double phase, int first, int end) {
  for (int t = first; t < end; ++t) PlainFrame(buffer + 2 * t, Argument(phase, t));
  return end > first ? end - first : 0;
}

int CarrierFramesScalar(float* buffer, long double phase, int frames) {
  int plain = 0;
  for (int t = 0; t < frames; ++t) {
    float* frame = buffer + 2 * t;
    const long double x = Argument(phase, t);
    double s;
    if (ScalarSine(x, s)) {
      const double b0 = frame[0], b1 = frame[1];
      const double p0 = s * b0, p1 = s * b1;
      const float f0 = static_cast<float>(p0), f1 = static_cast<float>(p1);
      if (Certified(p0, b0, s, f0) && Certified(p1, b1, s, f1)) {
        frame[0] = f0;
        frame[1] = f1;
        continue;
      }
    }
    PlainFrame(frame, x);
    ++plain;
  }
  return plain;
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
