#include "dsp/ring_modulate.h"

#include "dsp/carrier.h"
#include "dsp/fp_state.h"

double CarrierPhase = 0.0;

int ModulateByCarrier(SimdPath path, float* buffer, int frames, long double phase) {
  const ScopedFpState fp;
  // A path the CPU lacks would fault: the best it has instead.
  if (static_cast<int>(path) > static_cast<int>(ActiveSimdPath())) path = ActiveSimdPath();
  switch (path) {
    case SimdPath::Avx512: return CarrierFramesAvx512(buffer, phase, frames);
    case SimdPath::Avx2: return CarrierFramesAvx2(buffer, phase, frames);
    case SimdPath::X87: break;
  }
  return CarrierFramesSse2(buffer, phase, frames);
}

void RingModulate(float* buffer, int count) {
  const ScopedFpState fp;
  const long double phase = CarrierPhase;
  ModulateByCarrier(ActiveSimdPath(), buffer, count / 2, phase);
  CarrierPhase = static_cast<double>(phase + static_cast<long double>(count) * CarrierAdvancePerSample);
}
