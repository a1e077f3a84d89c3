#include "platform/wave/wave_counters.h"

#include <atomic>

namespace platform {
namespace {

struct Counters {
  std::atomic<std::uint64_t> captureBytesLost{0};
  std::atomic<std::uint64_t> playbackHeadersDropped{0};
  std::atomic<std::uint64_t> playbackBytesDropped{0};
  std::atomic<std::uint64_t> playbackSilenceBytes{0};
  std::atomic<std::uint64_t> playbackUnderflows{0};
  std::atomic<std::uint64_t> variableRateStreams{0};
  std::atomic<std::uint64_t> rateChanges{0};
  std::atomic<std::uint32_t> lowestRate{0};
  std::atomic<std::uint32_t> highestRate{0};
  std::atomic<std::uint32_t> lastRate{0};
};

Counters& All() {
  static Counters counters;
  return counters;
}

constexpr auto kRelaxed = std::memory_order_relaxed;

}  // namespace

WaveCounters ReadWaveCounters() {
  const Counters& c = All();
  WaveCounters out;
  out.captureBytesLost = c.captureBytesLost.load(kRelaxed);
  out.playbackHeadersDropped = c.playbackHeadersDropped.load(kRelaxed);
  out.playbackBytesDropped = c.playbackBytesDropped.load(kRelaxed);
  out.playbackSilenceBytes = c.playbackSilenceBytes.load(kRelaxed);
  out.playbackUnderflows = c.playbackUnderflows.load(kRelaxed);
  out.variableRateStreams = c.variableRateStreams.load(kRelaxed);
  out.rateChanges = c.rateChanges.load(kRelaxed);
  out.lowestRate = c.lowestRate.load(kRelaxed);
  out.highestRate = c.highestRate.load(kRelaxed);
  return out;
}

void ResetWaveCounters() {
  Counters& c = All();
  c.captureBytesLost.store(0, kRelaxed);
  c.playbackHeadersDropped.store(0, kRelaxed);
  c.playbackBytesDropped.store(0, kRelaxed);
  c.playbackSilenceBytes.store(0, kRelaxed);
  c.playbackUnderflows.store(0, kRelaxed);
  c.variableRateStreams.store(0, kRelaxed);
  c.rateChanges.store(0, kRelaxed);
  c.lowestRate.store(0, kRelaxed);
  c.highestRate.store(0, kRelaxed);
  c.lastRate.store(0, kRelaxed);
}

void CountCaptureBytesLost(std::size_t bytes) { All().captureBytesLost.fetch_add(bytes, kRelaxed); }

void CountPlaybackDropped(bool newHeader, std::size_t bytes) {
  Counters& c = All();
  if (newHeader) c.playbackHeadersDropped.fetch_add(1, kRelaxed);
  c.playbackBytesDropped.fetch_add(bytes, kRelaxed);
}

void CountPlaybackSilence(std::size_t bytes) { All().playbackSilenceBytes.fetch_add(bytes, kRelaxed); }

void CountPlaybackUnderflow() { All().playbackUnderflows.fetch_add(1, kRelaxed); }

void CountVariableRateStream() { All().variableRateStreams.fetch_add(1, kRelaxed); }

void CountPlaybackRate(std::uint32_t rate) {
  Counters& c = All();
  if (c.lastRate.exchange(rate, kRelaxed) != rate) c.rateChanges.fetch_add(1, kRelaxed);
  std::uint32_t low = c.lowestRate.load(kRelaxed);
  while ((low == 0 || rate < low) && !c.lowestRate.compare_exchange_weak(low, rate, kRelaxed)) {
  }
  std::uint32_t high = c.highestRate.load(kRelaxed);
  while (rate > high && !c.highestRate.compare_exchange_weak(high, rate, kRelaxed)) {
  }
}

}  // namespace platform
