// Why the double-precision butterflies of fft_avx2.cpp / fft_avx512.cpp give
// the x87 butterfly's floats bit for bit, and the constants they use.
//
// u = 2^-64 (x87, 64-bit significand, round to nearest), v = 2^-53 (double).
// One butterfly: floats ar, ai, br, bi; extended twiddle (wr, wi), present
// as wr_d = wr rounded to double (|wr_d - wr| <= v|wr|), likewise wi_d.
// t = wr*br - wi*bi exactly, M = |wr*br| + |wi*bi|.
//
// x87:  P1 = wr*br(1+d1), P2 = wi*bi(1+d2), T = (P1-P2)(1+d3),
//       Y = (ar -/+ T)(1+d4), |d| <= u; the stored float is float(Y).
//       |T - t| <= 2.0001u M, |Y - (ar -/+ t)| <= u|ar| + 3.0002u M.
// double: p1 = fl(wr_d*br), p2 = fl(wi_d*bi), td = fl(p1-p2),
//       y = fl(ar -/+ td): |p1 - wr*br| <= (2v+v^2)|wr*br|,
//       |td - t| <= 3.0001v M, |y - (ar -/+ t)| <= v|ar| + 4.0002v M.
// So |y - Y| <= (v+u)|ar| + (4.0002v + 3.0002u) M <= 4.002v (|ar| + M).
// E = 2^-50 * fl(fl(|ar| + |p1|) + |p2|) >= 8v (1-4.0001v)(|ar| + M)
//   >= 7.9999v (|ar| + M). With |y| <= 1.0001(|ar| + M),
//   lo = fl(y - E) <= y - E + v(|y| + E) <= Y, and hi = fl(y + E) >= Y,
//   because E(1-v) >= 5.0031v (|ar| + M) holds with room to spare.
// ti: Z = (P3+P4)(1+d) with P3 = wr*bi(1+.), P4 = wi*br(1+.), z its double
//   counterpart, M' = |wr*bi| + |wi*br|: |z - Z| <= 3.002v M', |z| <=
//   1.0001 M', E' = 2^-50 fl(|p3| + |p4|) >= 7.9999v M' >= (4.0031v M')/(1-v):
//   the same bracket lo <= Z <= hi.
//
// Certificate: rounding to float is monotone (overflow to +-inf and the
// subnormal grid included: no FTZ/DAZ), so if float(lo) and float(hi) have
// the same bits and lo > 0 or hi < 0, float(Y) is that float, and float(y)
// is too. If the magnitude sum is 0, every operand is a zero: both
// computations are exact, in the same operation order, with the same IEEE
// sign rules, so y is Y with its sign. Then a.im +/- ti are the same SSE
// float operations as the x87 code's.
//
// Preconditions checked per lane (else the lane runs on x87): all four
// floats finite (NaN payloads and inf - inf are left to x87); each twiddle
// part 0 or at least 2^-800 in magnitude, so with inputs >= 2^-149 no double
// operation underflows (products >= 2^-949; a nonzero sum or difference of
// such values is >= 2^-1002) and the relative error model holds. No double
// operation overflows: |float| < 2^128 and |w| < 2 (a rotation).
// The compiler: these files are built with -ffp-contract=off, every
// operation is written as an intrinsic in the order above, and -ffast-math
// is refused at compile time.
#pragma once

#if defined(__FAST_MATH__)
#error "the certified FFT butterflies need IEEE arithmetic: build them without -ffast-math"
#endif

// 2^-50: E = kCertificateScale * (sum of magnitudes).
constexpr double kCertificateScale = 0x1p-50;
// Twiddle parts in (0, 2^-800) go to x87.
constexpr double kSmallestTwiddle = 0x1p-800;
constexpr float kLargestFloat = 0x1.fffffep127f;
