// In-place radix-2 decimation-in-time complex FFT of n points, the transforms
// of the equalizer.
//
// Layout: data holds 2n floats, point p as (data[2p], data[2p+1]) =
// (real, imaginary). n is a power of two (1 and 2 included; other sizes are
// never passed and give an unspecified result).
//
// Sign and scale: ForwardFft computes X[k] = sum_t x[t] * e^(+2*pi*i*t*k/n),
// InverseFft the same with e^(-...). Neither scales, so forward then inverse
// multiplies every value by n.
//
// Arithmetic: x87 80-bit long double throughout; the stage factors wpr, wpi
// and the butterfly's imaginary product ti are rounded to float; the running
// twiddle (wr, wi) stays extended; every stored point value is a float. The
// twiddles come from the angle recurrence started afresh at (1, 0) in every
// stage, with the angle 6.2831855f / (2h). The result is bit for bit the one
// of the straightforward loop nest (stage, twiddle index, group) in that
// arithmetic, NaN payloads and signed zeros included; only the order of the
// independent butterflies of a stage differs. The transforms set the x87
// precision (64 bits) and rounding (nearest) and MXCSR (nearest, no
// FTZ/DAZ) themselves and put the caller's state back (fp_state.h).
//
// Speed without a changed bit: on CPUs with AVX2+FMA or AVX-512 each
// butterfly is computed in double with a proven error bound and kept only
// where the bound proves the same float; other lanes run on the x87 unit
// (fft_certificate.h; simd_path.h names the path and how to force one).
//
// Threads and real time: ForwardFft/InverseFft may run on any thread, many at
// once; they never allocate, lock or wait. PrepareFft is for set-up (the
// playback device's construction, on the user-interface thread): it builds
// the table of the recurrence values of every stage of an n-point transform,
// which every size shares (a stage's twiddles depend only on its half-width
// h, not on n), and one table serves both directions. Memory: 4 doubles per
// point of the largest n prepared (at least 8192 points): 8 MiB at n =
// 262144 (524288 samples); a larger n later builds a larger table and keeps
// the old one. Without it the transforms compute the same values on the fly
// in short runs on the stack: identical results, slower.
#pragma once

// Builds the shared twiddle table covering every stage of an n-point
// transform, unless one does already. Returns 1 when such a table exists
// afterwards, 0 when it could not be allocated (the transforms then still
// work, on any older table or unprepared). Safe to call many times and from
// several threads.
int PrepareFft(int n);
// 1 when PrepareFft has built the table.
int FftPrepared();

// The butterfly path the transforms run on in this process: "x87",
// "avx2" or "avx512".
const char* FftPathName();

void ForwardFft(float* data, int n);
void InverseFft(float* data, int n);
