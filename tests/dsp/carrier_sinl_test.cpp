// The one assumption of the carrier's certificate (carrier_certificate.h):
// sinl is within 2^-56 of sin x, relative. Checked against libquadmath's
// 113-bit sine, with a margin of 64x: sinl must stay within 4 ulps of the
// 64-bit format. Also checks the certificate's constants.
#include <gtest/gtest.h>

#include <quadmath.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "dsp/carrier_certificate.h"
#include "dsp/fp_state.h"
#include "dsp/ring_modulate.h"

namespace {

// |sinl(x) - sin x| in ulps of the 64-bit format at sin x.
double UlpsOfSinl(long double x) {
  const __float128 exact = sinq(static_cast<__float128>(x));
  const __float128 err = fabsq(static_cast<__float128>(sinl(x)) - exact);
  int e = 0;
  frexpq(exact, &e);  // |exact| in [2^(e-1), 2^e): its 64-bit ulp is 2^(e-64)
  return static_cast<double>(ldexpq(err, 64 - e));
}

struct Worst {
  double ulps = 0;
  long double at = 0;
  void Take(long double x) {
    const double u = UlpsOfSinl(x);
    if (!(u <= ulps)) {
      ulps = u;
      at = x;
    }
  }
};

constexpr double kAllowedUlps = 4.0;

// pi/2 and pi, the nearest 113-bit values (libquadmath parses with correct
// rounding; written out so that no compiler extension for literals is
// needed).
const __float128 kHalfPiQ = strtoflt128("1.5707963267948966192313216916397514420985846996875529", nullptr);
const __float128 kPiQ = 2 * kHalfPiQ;

TEST(CarrierSinl, StaysWithinFourUlpsOverTheCarriersOwnArguments) {
  const ScopedFpState fp;
  const double starts[] = {0.0, 1e5, 1e9, 1e12, -1e12, 0x1p45 - 600000.0};
  for (const double start : starts) {
    Worst worst;
    const long double phase = start;
    for (int t = 0; t < 262144; ++t) worst.Take(phase + static_cast<long double>(t) * CarrierStep);
    std::printf("[ sinl     ] phase %g: worst %.3f ulps at %.21Lg\n", start, worst.ulps, worst.at);
    EXPECT_LE(worst.ulps, kAllowedUlps) << "phase " << start << " at " << static_cast<double>(worst.at);
  }
}

TEST(CarrierSinl, StaysWithinFourUlpsOnRandomAndNearZeroArguments) {
  const ScopedFpState fp;
  std::mt19937_64 rng(2026);
  Worst random, nearZero;
  for (int i = 0; i < 200000; ++i) {
    // A random 64-bit significand at a random binade below 2^45.
    const long double m = static_cast<long double>(rng() | (1ULL << 63)) * 0x1p-64L;
    const int e = static_cast<int>(rng() % 90) - 44;
    const long double x = ldexpl(m, e) * ((rng() & 1) != 0 ? -1 : 1);
    random.Take(x);
  }
  for (int i = 0; i < 100000; ++i) {
    // The long doubles next to a multiple of pi, where sin x is tiny.
    const __float128 k = static_cast<__float128>(rng() % (1ULL << 44));
    const long double x = static_cast<long double>(k * kPiQ);
    for (int step = -1; step <= 1; ++step) nearZero.Take(nextafterl(x, step < 0 ? -INFINITY : INFINITY));
    nearZero.Take(x);
  }
  std::printf("[ sinl     ] random: worst %.3f ulps at %.21Lg; near zeros: %.3f at %.21Lg\n", random.ulps,
              random.at, nearZero.ulps, nearZero.at);
  EXPECT_LE(random.ulps, kAllowedUlps);
  EXPECT_LE(nearZero.ulps, kAllowedUlps);
}

// The constants of the argument: RN(2/pi), pi/2 split in two doubles, the
// polynomials' coefficients the doubles nearest to (-1)^j / n!.
TEST(CarrierSinl, CertificateConstantsAreTheRoundedValues) {
  EXPECT_EQ(static_cast<double>(1 / kHalfPiQ), kTwoOverPi);
  EXPECT_EQ(static_cast<double>(kHalfPiQ), kHalfPiHi);
  EXPECT_EQ(static_cast<double>(kHalfPiQ - kHalfPiHi), kHalfPiLo);
  // kHalfPiQ is itself within 2^-113 of pi/2; the argument uses 1.7e-33.
  EXPECT_LT(fabsq(kHalfPiQ - kHalfPiHi - kHalfPiLo) + ldexpq(1, -113), strtoflt128("1.7e-33", nullptr));
  EXPECT_LT(fabsq(kTwoOverPi - 1 / kHalfPiQ) * kHalfPiQ, strtoflt128("6.2e-17", nullptr));
  __float128 factorial = 1;
  for (int n = 1; n <= 18; ++n) {
    factorial *= n;
    const double nearest = static_cast<double>(1 / factorial);
    const double signedNearest = (n / 2) % 2 == 1 ? -nearest : nearest;
    if (n >= 3 && n % 2 == 1) {
      EXPECT_EQ(signedNearest, kSinP[(n - 3) / 2]) << n;
    } else if (n >= 2 && n % 2 == 0) {
      EXPECT_EQ(signedNearest, kCosW[(n - 2) / 2]) << n;
    }
  }
}

}  // namespace
