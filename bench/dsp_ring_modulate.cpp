// The carrier alone: RingModulate's work on one block of 16384 or 524288
// samples, on the path given by the second argument (0 x87 + SSE2, 1 AVX2,
// 2 AVX-512; a path the CPU lacks is skipped), and the plain sinl loop it
// replaces. Every call starts from the same samples, restored outside the
// timed region, at the carrier phase TransformBlock's benchmark uses.
// Counters: per_frame (seconds per frame) and sinl_frames (the share of
// frames the path left to sinl). The label names the path.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "dsp/carrier.h"
#include "dsp/fp_state.h"
#include "dsp/simd_path.h"

namespace {

void BM_RingModulate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto path = static_cast<SimdPath>(state.range(1));
  if (static_cast<int>(path) > static_cast<int>(ActiveSimdPath())) {
    state.SkipWithError("this CPU lacks the path");
    return;
  }
  std::mt19937 rng(1);
  std::uniform_int_distribution<int> dist(-12000, 12000);
  std::vector<float> source(static_cast<size_t>(count));
  for (float& x : source) x = static_cast<float>(dist(rng));
  std::vector<float> work = source;
  const long double phase = 1000.0L;
  const int frames = count / 2;
  const int sinlFrames = ModulateByCarrier(path, work.data(), frames, phase);
  for (auto _ : state) {
    state.PauseTiming();
    work = source;
    state.ResumeTiming();
    ModulateByCarrier(path, work.data(), frames, phase);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetLabel(SimdPathName(path));
  state.counters["per_frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["sinl_frames"] = static_cast<double>(sinlFrames) / frames;
}

// The loop the carrier replaces, for comparison: a sinl per frame.
void BM_RingModulatePlainLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<float> source(static_cast<size_t>(count), 1000.0f);
  std::vector<float> work = source;
  for (auto _ : state) {
    state.PauseTiming();
    work = source;
    state.ResumeTiming();
    const ScopedFpState fp;
    CarrierFramesPlain(work.data(), 1000.0L, 0, count / 2);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetLabel("sinl");
  state.counters["per_frame"] =
      benchmark::Counter(count / 2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_RingModulatePlainLoop)->Arg(16384)->Arg(524288)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RingModulate)
    ->ArgsProduct({{16384, 524288}, {0, 1, 2}})
    ->ArgNames({"", "path"})
    ->Unit(benchmark::kMicrosecond);
