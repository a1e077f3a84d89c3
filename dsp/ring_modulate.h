// The special effect: suppressed-carrier ring modulation with a 12800 Hz sine
// at 44100 frames per second, both channels of a frame multiplied by the same
// carrier value.
//
// CarrierPhase is the carrier's phase in radians, 0.0 at program start,
// carried from block to block, never wrapped or reset. Only the thread that
// runs TransformBlock (the capture worker; tests on their own thread) touches
// it; at most one such thread exists at a time.
//
// RingModulate(buffer, count): count interleaved stereo floats (count / 2
// frames); frame t is multiplied by sin(CarrierPhase + t * CarrierStep) at
// extended precision, then CarrierPhase advances by count * 0.9118454867562211
// (count / 2 frames of CarrierStep). Sets the x87 and SSE state it assumes
// (fp_state.h) and puts the caller's back. Never allocates, locks or waits.
// The sine is computed in double (with AVX2 or AVX-512 where the CPU has
// them) and each sample certified to be sinl's float, sinl doing the rest
// (carrier.h).
#pragma once

extern double CarrierPhase;
// 2 * pi * 12800 / 44100: the phase step per frame.
constexpr double CarrierStep = 1.8236909735124422;
// CarrierStep / 2: the phase advance per 16-bit sample.
constexpr double CarrierAdvancePerSample = 0.9118454867562211;

void RingModulate(float* buffer, int count);
