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
// So |y - Y| <= (v+u)|ar| + (4.0002v + 3.0002u) M <= 4.002v (|ar| + M) =: B.
// e = 2^-50 * fl(fl(|ar| + |p1|) + |p2|) >= 8v (1-4.0001v)(|ar| + M) > B:
//   e bounds |y - Y|, with a factor 1.99 to spare.
// ti: Z = (P3+P4)(1+d) with P3 = wr*bi(1+.), P4 = wi*br(1+.), z = fl(p3+p4),
//   M' = |wr*bi| + |wi*br|: |z - Z| <= 3.002v M' < e' = 2^-50 fl(|p3| + |p4|).
//
// Certificate, per value: f = float(y) (RN), L = the leading power of
// fl(f * (1 - 2^-30)) (its significand bits cleared): 2^k for 2^k < |f| <
// 2^(k+1), 2^(k-1) for |f| = 2^k. off = fl(|fl(y - f)| + e), room
// H' = L 2^-24 (1 - 2^-50). If off < H', then float(Y) = f bit for bit:
//   f nonzero and RN(y) gives f/2 <= y <= 2f, so y - f is exact (Sterbenz);
//   x = |y - f| + e <= off/(1-v) < L 2^-24 =: H, and |Y - f| <= |y - f| + B
//   < x < H. The rounding boundaries around f are at least H away: half of
//   f's float spacing 2^(k-23), or of 2^(k-24) below a power of two 2^k
//   (where L = 2^(k-1)); for subnormal f (|f| < 2^-126) H <= 2^-151 is below
//   the true 2^-150; above FLT_MAX (k = 127) the overflow threshold FLT_MAX +
//   2^103 is H away. So Y rounds to f and has its sign. f = +-0 has no room
//   (L = 0); f = +-inf gives off = room = inf: neither certifies.
// If e = 0, every operand is a zero (no underflow, below): both computations
// are exact, in the same operation order, with the same IEEE sign rules, so
// y is Y with its sign and f = float(Y).
// Twiddle 0 is exactly (1, +0) (the recurrence starts there): p1 = br, p2
// and the other products are exact, and ar +/- br rounded to double then to
// float is ar +/- br rounded once to float (53 >= 2*24 + 2), which is what
// the x87 unit gives from its 64 bits; that lane needs no bound.
// Exact chain (AVX-512, stages h = 2 and 4, a second chance before x87):
// where the twiddle parts are doubles (lo = 0, so wr_d = wr) and every double
// operation above was exact (the FMA residual of each product and the
// TwoSum error of each sum are 0), each x87 operation has the same exact,
// representable result, so y = Y. (Twiddle 1 of h = 2 is (-2^-23, 1): its
// sums often land exactly on a float rounding boundary, where no bound can
// decide.)
// a.im +/- ti are then the same SSE float operations as the x87 code's.
//
// Preconditions. Checked per lane (else the lane runs on x87): all four
// floats finite (NaN payloads and inf - inf are left to x87). Checked when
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

// 2^-50: e = kCertificateScale * (sum of magnitudes).
constexpr double kCertificateScale = 0x1p-50;
// 1 - 2^-30: moves a power of two one binade down, nothing else (|f| has at
// most 24 significant bits, so 2^k < |f| gives |f| (1 - 2^-30) > 2^k).
constexpr double kLeadScale = 1.0 - 0x1p-30;
// 2^-24 (1 - 2^-50): the room H' = kRoomScale * L (exact: a 51-bit value).
constexpr double kRoomScale = 0x1p-24 * (1.0 - 0x1p-50);
constexpr float kLargestFloat = 0x1.fffffep127f;
