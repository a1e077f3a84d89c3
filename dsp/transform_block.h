// The whole sound path of one block: 16-bit samples to floats, the optional
// ring modulation, the frequency-domain equalizer (forward FFT, DC removal,
// spectrum stage, inverse FFT, scaling by 1/n) and back to 16 bits with the
// preamp factor, in place on the block.
//
// samples: blockSamples interleaved stereo 16-bit samples (left first),
// rewritten in place. workBuffer, scratchBuffer: blockSamples floats each,
// owned by the playback device. blockSamples: a power of two, 2048..524288
// in the program (2 and up work).
//
// Settings, read while the block runs (the user-interface thread may write
// them at any time): equalizerEnabled (non-zero: run the equalizer) and
// specialEffect (non-zero: ring-modulate first) are read once per block;
// preampFactor is read at the start of the conversion back; bufferLinkage
// changes no output.
//
// Conversion back: the product sample * preampFactor (exact, extended) is
// truncated toward zero to a 64-bit integer whose low 16 bits become the
// sample: out-of-range values wrap around, they are never clipped.
//
// Returns GetTickCount() after the equalizer stage minus before it (mod 2^32);
// with the equalizer off the two readings are back to back.
//
// Sets the x87 and SSE state the arithmetic assumes (fp_state.h) for the
// whole block and puts the caller's back.
//
// Runs on the capture worker (via the playback device's SubmitBlock), one
// block at a time. Never allocates, locks or waits; the FFT is fastest after
// PrepareFft (fft.h) at set-up.
#pragma once

#include "dsp/shared_value.h"
#include "platform/win_types.h"

DWORD TransformBlock(short* samples, int blockSamples, float* workBuffer, float* scratchBuffer,
                     const SharedFloat& preampFactor, const SharedInt& equalizerEnabled,
                     const SharedInt& bufferLinkage, const SharedInt& specialEffect);
