#include "dsp/transform_block.h"

#include <cstdint>

#include "dsp/equalize_spectrum.h"
#include "dsp/fft.h"
#include "dsp/fp_state.h"
#include "dsp/ring_modulate.h"
#include "platform/kernel/kernel.h"

namespace {

void ConvertBack(short* samples, const float* work, int count, float preamp) {
  for (int i = 0; i < count; ++i) {
    // A float times a float is exact in double as in extended precision, so
    // truncating the double product gives the same integer; the SSE
    // truncation needs no x87 control word.
    const double product = static_cast<double>(work[i]) * static_cast<double>(preamp);
    const auto value = static_cast<std::int64_t>(product);
    samples[i] = static_cast<short>(static_cast<std::uint16_t>(value));
  }
}

}  // namespace

DWORD TransformBlock(short* samples, int blockSamples, float* workBuffer, float* scratchBuffer,
                     const SharedFloat& preampFactor, const SharedInt& equalizerEnabled,
                     const SharedInt& bufferLinkage, const SharedInt& specialEffect) {
  // The float steps here (the 1/n scaling, the spectrum stage) round as the
  // arithmetic of this path says only in the default state.
  const ScopedFpState fp;
  for (int i = 0; i < blockSamples; ++i) workBuffer[i] = static_cast<float>(samples[i]);

  if (specialEffect.load() != 0) RingModulate(workBuffer, blockSamples);

  const DWORD t0 = GetTickCount();
  if (equalizerEnabled.load() != 0) {
    const int n = blockSamples / 2;
    ForwardFft(workBuffer, n);
    workBuffer[0] = 0.0f;
    workBuffer[1] = 0.0f;
    EqualizeSpectrum(workBuffer, scratchBuffer, n);
    InverseFft(workBuffer, n);
    // (w + w) / blockSamples: blockSamples is a power of two, so the exact
    // result is w * (1/n) and a float multiplication by the exact power of
    // two 1/n rounds it the same way, without the extended detour.
    const float scale = 1.0f / static_cast<float>(n);
    for (int i = 0; i < blockSamples; ++i) workBuffer[i] = workBuffer[i] * scale;
  }
  const DWORD t1 = GetTickCount();

  // Both conversion-back orders compute the same samples; the flag is read
  // and kept for its owner but changes nothing here.
  (void)bufferLinkage.load();
  ConvertBack(samples, workBuffer, blockSamples, preampFactor.load());
  return t1 - t0;
}
