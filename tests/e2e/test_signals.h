// Test signals of the sound lab: pure functions of the frame index, so that
// the lab can regenerate exactly what it played for any stretch afterwards.
//
// Format: 44100 frames per second, 16-bit stereo (left, right). A Signal may
// be called from any thread, many times for the same frame; it keeps no state.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace e2e {

constexpr int kRate = 44100;

// Writes frame `frame` of the signal: out[0] left, out[1] right.
using Signal = std::function<void(uint64_t frame, int16_t out[2])>;

struct Tone {
  double hz;
  double amplitude;  // peak, in 16-bit sample units
};

// The sum of the tones, the same on both channels. Tones at whole hertz fit a
// whole number of cycles into any stretch of kRate frames.
Signal Tones(std::vector<Tone> tones);
// Uniform white noise of the given peak, independent on the two channels,
// the same for the same seed.
Signal WhiteNoise(int peak, uint64_t seed);

}  // namespace e2e
