// Why the double-precision butterflies of fft_avx2.cpp / fft_avx512.cpp give
// the x87 butterfly's floats bit for bit, and the constants they use.
//
// u = 2^-64 (x87, 64-bit significand, round to nearest), v = 2^-53 (double).
// One butterfly: floats ar, ai, br, bi; extended twiddle (wr, wi), present
// as wr_d = wr rounded to double (|wr_d - wr| <= v|wr|), likewise wi_d.
// t = wr*br - wi*bi exactly, M = |wr*br| + |wi*bi|, M' = |wr*bi| + |wi*br|.
//
// x87:  P1 = wr*br(1+d1), P2 = wi*bi(1+d2), T = (P1-P2)(1+d3),
//       Y = (ar -/+ T)(1+d4), |d| <= u; the stored float is float(Y).
//       |T - t| <= 2.0001u M, |Y - (ar -/+ t)| <= u|ar| + 3.0002u M.
// double: p1 = fl(wr_d*br), p2 = fl(wi_d*bi), td = fl(p1-p2),
//       y = fl(ar -/+ td): |p1 - wr*br| <= (2v+v^2)|wr*br|,
//       |td - t| <= 3.0001v M, |y - (ar -/+ t)| <= v|ar| + 4.0002v M.
// So |y - Y| <= (v+u)|ar| + (4.0002v + 3.0002u) M <= 4.002v (|ar| + M) =: B.
// ti: Z = (P3+P4)(1+d) with P3 = wr*bi(1+.), P4 = wi*br(1+.), z = fl(p3+p4):
//   |z - Z| <= 3.002v M' =: B'.
//
// One bound for all three values: S = |ar| + |br| + |bi|, s = the float sum
// fl(fl(|ar| + |br|) + |bi|) >= S (1 - 2^-23), e = 2^-49 s (exact: a power
// of two times a float, >= 2^-198 when s > 0, a normal double). The twiddle
// parts are at most 2 (preconditions), so |ar| + M <= 2S and M' <= 2S, and
//   e >= 16v S (1 - 2^-23):  B <= 8.004v S <= 0.5003 e,  B' <= 0.3753 e.
//   |y| <= (|ar| + M)(1 + 6v) <= 2S (1 + 6v), so v|y| <= 0.1251 e; same
//   for z.
// Certificate (the bracket): lo = fl(y - e), hi = fl(y + e). Then
//   lo <= y - e + v(|y| + e) <= y - 0.874 e < y - B <= Y, and likewise
//   hi > Y. Rounding to float (to nearest, MXCSR) is monotone, so where
//   float(lo) and float(hi) have the same bits, float(Y) has the same value;
//   and the same sign: same bits means both lo, hi >= 0 or both <= 0, and
//   lo < Y < hi, so a zero float(Y) comes from a Y of that sign, never from
//   an exact zero Y (float(+-tiny) is +-0 like float(lo), float(hi)). This
//   covers subnormal results (monotone rounding all the same, no FTZ) and
//   overflow (float(lo) = inf means lo, and so Y, is past the overflow
//   threshold). A certified lane stores float(lo) (= float(y)). Subtractions
//   whose double result is subnormal are exact, so the error model of lo and
//   hi holds throughout. The same for z with B'.
// If e = 0, every operand is a zero (s is a sum of magnitudes, with no
// underflow to zero, below): both computations are exact, in the same
// operation order, with the same IEEE sign rules, so y is Y with its sign,
// lo = y - (+0) = y bit for bit, and float(lo) = float(Y).
// Exact twiddles need no bound: twiddle 0 is exactly (1, +0) (the
// recurrence starts there), and twiddle 1 of h = 2 comes out as (+0, 1).
// With one part +-1 and the other a zero (both doubles, lo = 0), every
// product is exact (a float or a signed zero, the same in both units), so
// is td (a float minus a zero or a zero minus a float) and so is z; y =
// ar -/+ td is one rounding of a sum of two floats, and rounding it to
// double then to float is rounding it once to float (53 >= 2*24 + 2), which
// is what the x87 unit gives from its 64 bits (64 >= 2*24 + 2). Such a lane
// stores float(y) and is kept whenever valid (below). (A bracket cannot
// decide these lanes: ar -/+ bi lands exactly on a float rounding boundary
// whenever the sum of two floats of one binade carries into the next.)
// Exact chain (AVX-512, stages h = 2 and 4, a second chance before x87):
// where the twiddle parts are doubles (lo = 0, so wr_d = wr) and every double
// operation above was exact (the FMA residual of each product and the
// TwoSum error of each sum are 0), each x87 operation has the same exact,
// representable result, so y = Y (for twiddles of h = 4 whose sums land
// exactly on a float rounding boundary, where no bound can decide).
// Exact twiddles in float (AVX2, stages 1 and 2 together): the same
// butterfly in float arithmetic, the x87 code's operations in its order:
// the products, tr and ti are exact (the same values and zero signs), and
// a.re -/+ tr is the sum of two floats rounded once to float. Only for
// finite inputs whose first-stage results are finite (0 * inf is a NaN).
// a.im +/- ti are then the same SSE float operations as the x87 code's.
//
// Preconditions. Checked per lane (else the lane runs on x87): s finite (so
// ar, br, bi are finite; a float sum overflowing to inf only sends a lane
// to x87 needlessly) and ai no NaN (the x87 code itself does a.im +/- ti in
// SSE float arithmetic when neither is a NaN, and a kept ti is float of a
// finite double, never a NaN; NaN payloads are left to x87). Checked when
// the twiddles are made (RunRecurrence; else the stage runs on x87): each
// twiddle part is 0 or in [2^-800, 2] in magnitude, so with inputs >= 2^-149
// no double operation underflows (products >= 2^-949; a nonzero sum of such
// values is >= 2^-1002), the relative error model holds, rounding to double
// keeps a part's zero-ness, and no double operation overflows
// (|float| < 2^128). The floating-point state is ScopedFpState's (x87 64-bit
// precision and MXCSR round to nearest, no FTZ/DAZ). The compiler: these
// files are built with -ffp-contract=off, every operation is an intrinsic
// in the order above, and -ffast-math is refused at compile time.
#pragma once

#if defined(__FAST_MATH__)
#error "the certified FFT butterflies need IEEE arithmetic: build them without -ffast-math"
#endif

// 2^-49: e = kCertificateScale * s.
constexpr double kCertificateScale = 0x1p-49;
constexpr float kLargestFloat = 0x1.fffffep127f;
