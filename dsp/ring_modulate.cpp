#include "dsp/ring_modulate.h"

#include <cmath>

#include "dsp/fp_state.h"

double CarrierPhase = 0.0;

void RingModulate(float* buffer, int count) {
  const ScopedFpState fp;
  const long double phase = CarrierPhase;
  const int frames = count / 2;
  for (int t = 0; t < frames; ++t) {
    const long double s = sinl(phase + static_cast<long double>(t) * CarrierStep);
    buffer[2 * t] = static_cast<float>(s * buffer[2 * t]);
    buffer[2 * t + 1] = static_cast<float>(s * buffer[2 * t + 1]);
  }
  CarrierPhase = static_cast<double>(phase + static_cast<long double>(count) * CarrierAdvancePerSample);
}
