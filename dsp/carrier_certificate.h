// Why the double-precision carrier of carrier_avx2.cpp / carrier_avx512.cpp
// (and its scalar form, carrier_x87.cpp and carrier_sse2.cpp) gives
// RingModulate's floats bit for bit, and the constants it uses.
//
// u = 2^-53 (double), w = 2^-64 (x87). The reference for frame t: the x87
// argument x = phase + (long double)t * CarrierStep (64-bit significand),
// S = sinl(x), and the float stored for a sample b is float(Y) with
// Y = RN64(S * b).
//
// The one assumption: |S - sin x| <= eS |sin x| with eS = 2^-56 (256 ulps of
// the 64-bit format). glibc publishes measured maximal errors of 1 to 2 ulps
// for sinl on x86_64; the tests check 4 ulps against a 113-bit sine over the
// carrier's own arguments and random large ones, a margin of 64x.
//
// Argument (x87, carrier_x87.cpp): x formed as above, xh = RN53(x),
// xl = x - xh. Both exact doubles: x - xh is a multiple of x's ulp 2^(e-63)
// below 2^(e-53) in magnitude (at most 11 bits), and x, a rounding of a
// multiple of 2^-1074, is one itself. Fast lanes need |xh| < 2^45, so
// |x| < 2^45 and |xl| <= 2^-9; any other lane (NaN, inf, large) gets
// s = NaN, which certifies nothing, and uses sinl.
//
// Reduction (double, FMA, round to nearest):
//   k  = roundeven(fl(xh * R)), R = RN(2/pi), |R - 2/pi| <= 6.2e-17 (2/pi):
//        |fl(xh R) - xh 2/pi| <= 2^45 (2/pi)(6.2e-17 + u) < 0.0039, so
//        |xh - k pi/2| <= 0.5039 pi/2 < 0.7915 and |k| < 2^44.35.
//   r1 = fma(-k, C1, xh), C1 = RN(pi/2): exact. k = 0 when |xh| < 0.5;
//        else xh and C1 are multiples of 2^-53 and |r1| <= 0.7915 +
//        |k| |pi/2 - C1| (6.13e-17) < 0.7929 < 1, so r1 fits 53 bits.
//   a  = fl(r1 - k C2) (one FMA), C2 = RN(pi/2 - C1), |pi/2 - C1 - C2| <
//        1.7e-33: |a| < 1, error <= 2^-54.
//   r^ = fl(a + xl): |r^| < 0.7915 + 2^-9 + 2^-53 < 0.795, error <= 2^-54.
//   With r = x - k pi/2 (exact real): |r^ - r| <= 2^-53 + 2^44.35 * 1.7e-33
//        <= 1.0004u, and sin x = sin r, cos r, -sin r, -cos r for
//        k mod 4 = 0, 1, 2, 3 (taken from the low bits of k + 1.5 * 2^52,
//        exact for |k| < 2^51).
// Polynomials on |r^| <= 0.8, z^ = fl(r^ r^) = z(1+d), z = r^2 <= 0.64:
//   sin r = r + r^3 P(z), P = sum_{j=0..7} (-1)^(j+1) z^j / (2j+3)!,
//        remainder <= 0.8^19/19! < 0.0011u;
//   cos r = 1 + z W(z), W = sum_{j=0..8} (-1)^(j+1) z^j / (2j+2)!,
//        remainder <= 0.8^20/20! < 0.0001u.
//   Horner with FMAs, h_j = fl(h_{j+1} z^ + c_j), coefficients RN(c_j):
//   E_j = |h_j - H_j(z)| <= (E_{j+1} 0.64(1+u) + Hb_{j+1} 0.64u + u|c_j| +
//        u Hb_j) / (1-u), Hb_j = sum_{i>=j} |c_i| 0.64^(i-j): E(P) <=
//        0.356u (|P| <= 0.173), E(W) <= 1.111u (|W| <= 0.528).
//   sin: s = fl(fl(r^ z^) h_0 + r^): error <= 0.512((2u+u^2)(0.173 +
//        0.356u) + 0.356u) + 0.72u <= 1.079u.
//   cos: c = fl(z^ h_0 + 1): error <= 0.64(u (0.528 + 1.111u) + 1.111u) +
//        u <= 2.048u.
//   Underflow (tiny r^) adds at most 2^-1075 per operation, some 40 of them.
// So |s - sin x| <= es with es = 1.0004u + 2.048u (cos, the larger) + 0.0011u
// + 40 * 2^-1075 < 3.05u; the certificate uses es = 4u = 2^-51.
//
// The scalar form (no FMA): reduction on the x87 unit (carrier_x87.cpp),
// 64-bit significands, w = 2^-64, the limit |x| < 2^45 on x itself.
//   k  = (fl(x T) + 1.5 * 2^63) - 1.5 * 2^63, T = RN64(2/pi): the sum
//        lies in [2^63, 2^64), where the spacing is 1, so k is fl(x T)
//        rounded to an integer, exactly; |x - k pi/2| < 0.7855, |k| < 2^44.35.
//   P1, P2, P3: pi/2 to multiples of 2^-18, 2^-37, 2^-56 (19, 14, 16 bits;
//        |pi/2 - P1| < 2^-19, |pi/2 - P1 - P2| < 2^-38, and the rest P4 =
//        RN64(pi/2 - P1 - P2 - P3) < 2^-57, |pi/2 - P1 - ... - P4| < 1.1e-37).
//        Each k Pi (i <= 3) has at most 45 + 19 bits: exact. Each of
//        r1 = x - k P1, r2 = r1 - k P2, r3 = r2 - k P3 is exact: a multiple
//        of g = min(ulp(x), 2^-18 / 2^-37 / 2^-56), below 2^25.4 / 2^7.1 /
//        0.8 in magnitude, and below 2^(E+1) when g = ulp(x) = 2^(E-63)
//        (|x| >= 2^E; k = 0 when |x| < 0.5): so within 64 bits at g.
//   r  = fl(r3 - fl(k P4)): error <= 2^-76 + 2^-65; neglected |k| 1.1e-37.
//   r^ = RN53(r): |r^ - r| <= 2^-54 + 2^-64.9 <= 0.501u, |r^| < 0.8.
//   k mod 4: the low bits of k (exact in double) + 1.5 * 2^52.
//   Polynomials as above in SSE2 without FMA (carrier_sse2.cpp):
//   h_j = fl(fl(h_{j+1} z^) + c_j), s = fl(r^ + fl(fl(r^ z^) h_0)),
//   c = fl(1 + fl(z^ h_0)): E(P) <= 0.361u,
//   E(W) <= 1.138u; sin error <= 1.169u, cos <= 2.404u; so es < 2.91u plus
//   the underflow terms, and the certificate below holds with es = 4u.
//
// Certificate per sample b (float, exact in double), p = fl(s b):
//   |Y - p| <= |Y - S b| + |S - sin x||b| + |sin x - s||b| + |s b - p|
//         <= |b| (w (1+es)(1+eS) + eS (1+es) + es + u (1+es)) < 0.641 * 2^-50 |b|,
//   since |sin x| <= |s| + es <= 1 + es. So e = 2^-50 |b| (exact) bounds
//   |Y - p| strictly for b != 0, and the room test proves float(Y) = f:
//   f = float(p) (RN), L = the leading power of two of fl(f (1 - 2^-30))
//   (its significand bits cleared): 2^k for 2^k < |f| < 2^(k+1), 2^(k-1)
//   for |f| = 2^k (|f| has at most 24 significant bits, so the factor moves
//   a power of two one binade down and nothing else). off = fl(|fl(p - f)|
//   + e), room H' = L 2^-24 (1 - 2^-50) (exact: a 51-bit value times L).
//   If off < H': f nonzero and RN(p) gives f/2 <= p <= 2f, so p - f is
//   exact (Sterbenz); |p - f| + e <= off/(1-u) < L 2^-24 =: H, and |Y - f|
//   <= |p - f| + |Y - p| < H. The rounding boundaries around f are at least
//   H away: half of f's float spacing 2^(k-23), or of 2^(k-24) below a
//   power of two 2^k (where L = 2^(k-1)); for subnormal f H <= 2^-151 is
//   below the true 2^-150; above FLT_MAX the overflow threshold FLT_MAX +
//   2^103 is H away. So Y rounds to f and has its sign. A certified f has
//   |p| > 2^-151, a normal double, where the rounding of p is relative.
//   f = +-0 has no room (L = 0); f = +-inf and NaN give off = inf or NaN:
//   neither certifies.
// b = +-0: Y is a zero with the sign of S times b's, and S has the sign of
//   sin x, which is the sign of s when |s| > es. So for |s| > 2^-50 the zero
//   p = s * b is float(Y), sign and all. Otherwise the frame uses sinl.
// A frame whose two samples are not both certified is computed by sinl as
// before, from its original samples.
//
// Floating-point state: ScopedFpState's (x87 64-bit precision, round to
// nearest; MXCSR round to nearest, no FTZ/DAZ). The compiler: these files are
// built with -ffp-contract=off, every double operation is an intrinsic (or,
// in the scalar form, a plain operation) in the order above, and -ffast-math
// is refused (fft_certificate.h).
#pragma once

#include "dsp/fft_certificate.h"

// e = kCarrierMargin * |b|.
constexpr double kCarrierMargin = 0x1p-50;
// 1 - 2^-30: the leading power of two of f * kCarrierLeadScale is L.
constexpr double kCarrierLeadScale = 1.0 - 0x1p-30;
// 2^-24 (1 - 2^-50): the room H' = kCarrierRoomScale * L.
constexpr double kCarrierRoomScale = 0x1p-24 * (1.0 - 0x1p-50);
// Fast lanes need |xh| below this.
constexpr double kCarrierLimit = 0x1p45;
// RN(2/pi), RN(pi/2) and RN(pi/2 - RN(pi/2)).
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;
// 1.5 * 2^52: k + kQuadrantShift holds k mod 4 in its two lowest bits.
constexpr double kQuadrantShift = 0x1.8p52;
// |s| above this proves the sign of sinl(x) (b = 0 samples).
constexpr double kCarrierSignBound = 0x1p-50;

// (-1)^(j+1) / (2j+3)!, j = 0..7: sin r = r + r^3 P(r^2).
constexpr double kSinP[8] = {-0x1.5555555555555p-3, 0x1.1111111111111p-7,  -0x1.a01a01a01a01ap-13,
                             0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
                             -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49};
// (-1)^(j+1) / (2j+2)!, j = 0..8: cos r = 1 + r^2 W(r^2).
constexpr double kCosW[9] = {-0x1.0000000000000p-1,  0x1.5555555555555p-5,  -0x1.6c16c16c16c17p-10,
                             0x1.a01a01a01a01ap-16,  -0x1.27e4fb7789f5cp-22, 0x1.1eed8eff8d898p-29,
                             -0x1.93974a8c07c9dp-37, 0x1.ae7f3e733b81fp-45,  -0x1.6827863b97d97p-53};
