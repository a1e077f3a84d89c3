#include "tests/e2e/test_signals.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace e2e {
namespace {

// splitmix64: a good 64-bit hash of the frame index, so noise needs no state.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

Signal Tones(std::vector<Tone> tones) {
  return [tones = std::move(tones)](uint64_t frame, int16_t out[2]) {
    // Phase from (frame mod rate) keeps the argument small and exact for
    // whole-hertz tones however long the signal runs.
    const double t = static_cast<double>(frame % kRate) / kRate;
    double sum = 0.0;
    for (const Tone& tone : tones) sum += tone.amplitude * std::sin(2.0 * std::numbers::pi * tone.hz * t);
    const auto s = static_cast<int16_t>(std::lround(sum));
    out[0] = s;
    out[1] = s;
  };
}

Signal WhiteNoise(int peak, uint64_t seed) {
  return [peak, seed](uint64_t frame, int16_t out[2]) {
    const uint64_t h = Mix(frame ^ Mix(seed));
    const auto span = static_cast<uint32_t>(2 * peak + 1);
    out[0] = static_cast<int16_t>(static_cast<int>(static_cast<uint32_t>(h) % span) - peak);
    out[1] = static_cast<int16_t>(static_cast<int>(static_cast<uint32_t>(h >> 32) % span) - peak);
  };
}

}  // namespace e2e
