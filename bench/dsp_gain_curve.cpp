// UpdateGainCurve at every block size (it runs on every slider move).
#include <benchmark/benchmark.h>

#include "dsp/gain_curve.h"
#include "dsp_tables.h"

namespace {

void BM_UpdateGainCurve(benchmark::State& state) {
  const int blockSamples = static_cast<int>(state.range(0));
  InstallBenchTables();
  BuildGainCurve(blockSamples);
  int step = 0;
  for (auto _ : state) {
    BandGainTable[17] = 1.0f + 0.001f * static_cast<float>(step++ % 100);
    UpdateGainCurve();
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_UpdateGainCurve)->RangeMultiplier(2)->Range(2048, 524288)->Unit(benchmark::kMicrosecond);
