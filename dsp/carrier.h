// The carrier of RingModulate over a run of frames (internal to
// dsp/ring_modulate.cpp and dsp/carrier_*.cpp; tests call ModulateByCarrier).
//
// Frame t of buffer (buffer[2t], buffer[2t + 1]) is multiplied by
// S = sinl(phase + (long double)t * CarrierStep) in extended precision and
// rounded to float, for t in [0, frames). Every path gives these bits: the
// SIMD ones compute the sine in double with a proven bound and certify each
// sample (carrier_certificate.h), sending the frames they cannot certify to
// sinl.
//
// Any thread, on its own buffer; no allocation, lock or wait. The SIMD
// versions only when the CPU has them (ActiveSimdPath) and with ScopedFpState
// set by the caller. Each returns how many frames it computed with sinl.
#pragma once

#include "dsp/simd_path.h"

// Sets ScopedFpState and runs the given path, or ActiveSimdPath() where the
// given one is better than the CPU has.
int ModulateByCarrier(SimdPath path, float* buffer, int frames, long double phase);

// The plain loop over frames [first, end): sinl per frame.
int CarrierFramesPlain(float* buffer, long double phase, int first, int end);
// The x87 argument of frames first .. first + n - 1 as exact pairs hi + lo of
// doubles (hi = the argument rounded to double).
void CarrierArguments(long double phase, int first, int n, double* hi, double* lo);

// The reduced argument r (a double, NaN outside the fast range) and
// k + 1.5 * 2^52 (k mod 4 in its low bits) of frames first .. first + n - 1,
// reduced on the x87 unit (carrier_certificate.h, scalar form).
void CarrierReduced(long double phase, int first, int n, double* r, double* quadrant);

// The certified carrier without AVX: CarrierReduced, then the sine and the
// certificate two frames at a time in SSE2 double.
int CarrierFramesSse2(float* buffer, long double phase, int frames);
int CarrierFramesAvx2(float* buffer, long double phase, int frames);
int CarrierFramesAvx512(float* buffer, long double phase, int frames);

// Frames per run of CarrierArguments in the SIMD versions (a multiple of 8).
constexpr int kCarrierChunk = 64;
