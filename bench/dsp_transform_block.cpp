// TransformBlock with the equalizer on, at every block size, with the ring
// modulation off (/effect:0) and on (/effect:1). The counter realtime_factor
// is the block's playing time (n / 44100 s) over the time the transform took:
// how many times faster than real time it runs. Every call starts from the
// same samples and carrier phase, restored outside the timed region. The
// label names the butterfly path the figures were taken on.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/fft.h"
#include "dsp/gain_curve.h"
#include "dsp/ring_modulate.h"
#include "dsp/transform_block.h"
#include "dsp_tables.h"

namespace {

void BM_TransformBlock(benchmark::State& state) {
  const int blockSamples = static_cast<int>(state.range(0));
  InstallBenchTables();
  BuildGainCurve(blockSamples);
  PrepareFft(blockSamples / 2);
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> dist(-12000, 12000);
  std::vector<short> source(blockSamples);
  for (short& x : source) x = static_cast<short>(dist(rng));
  std::vector<short> samples(blockSamples);
  std::vector<float> work(blockSamples), scratch(blockSamples);
  SharedFloat preamp{1.0f};
  SharedInt equalizer{1}, linkage{0}, effect{static_cast<int>(state.range(1))};
  const double startPhase = 1000.0;  // a carrier some minutes into playing
  for (auto _ : state) {
    state.PauseTiming();
    samples = source;
    CarrierPhase = startPhase;
    state.ResumeTiming();
    TransformBlock(samples.data(), blockSamples, work.data(), scratch.data(), preamp, equalizer, linkage,
                   effect);
    benchmark::DoNotOptimize(samples.data());
  }
  state.SetLabel(FftPathName());
  const double playSeconds = blockSamples / 2 / 44100.0;
  state.counters["realtime_factor"] =
      benchmark::Counter(playSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(BM_TransformBlock)
    ->ArgsProduct({benchmark::CreateRange(2048, 524288, 2), {0, 1}})
    ->ArgNames({"", "effect"})
    ->Unit(benchmark::kMillisecond);
