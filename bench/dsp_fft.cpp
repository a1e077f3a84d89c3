// The FFT alone, always on fresh input (the data is restored outside the timed
// region; a transform that keeps running on its own output overflows to NaN
// within a few dozen calls). Counters:
//   x_fftw:        our time over FFTW's single-precision in-place complex
//                  transform, both on fresh data (>1: we are slower);
//   x_plain_order: the straightforward loop nest's time over ours.
// The label names the butterfly path the figures were taken on.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <vector>

#include "dsp/fft.h"
#include "plain_fft.h"
#ifdef MARNIVO_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<float> Signal(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-30000.0f, 30000.0f);
  std::vector<float> v(2 * static_cast<size_t>(n));
  for (float& x : v) x = dist(rng);
  return v;
}

// Median seconds of one call of run() over at least 0.2 s and 5 calls, with
// restore() before every call outside the timed region.
template <class Restore, class Run>
double MedianSecondsFresh(Restore&& restore, Run&& run) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  double total = 0.0;
  while (total < 0.2 || times.size() < 5) {
    restore();
    const auto start = Clock::now();
    run();
    const double t = std::chrono::duration<double>(Clock::now() - start).count();
    times.push_back(t);
    total += t;
  }
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

double SecondsPerOurs(int n) {
  const std::vector<float> source = Signal(n);
  std::vector<float> data(source.size());
  return MedianSecondsFresh([&] { std::copy(source.begin(), source.end(), data.begin()); },
                            [&] {
                              ForwardFft(data.data(), n);
                              benchmark::DoNotOptimize(data.data());
                            });
}

void BM_ForwardFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PrepareFft(n);
  const std::vector<float> source = Signal(n);
  std::vector<float> data(source.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.begin(), source.end(), data.begin());
    state.ResumeTiming();
    ForwardFft(data.data(), n);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetLabel(FftPathName());
  const double butterflies = static_cast<double>(n) / 2 * __builtin_ctz(static_cast<unsigned>(n));
  state.counters["ns_per_butterfly"] =
      benchmark::Counter(butterflies * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
#ifdef MARNIVO_HAVE_FFTW
  std::vector<float> buffer(source.size());
  auto* complexData = reinterpret_cast<fftwf_complex*>(buffer.data());
  fftwf_plan plan = fftwf_plan_dft_1d(n, complexData, complexData, FFTW_BACKWARD, FFTW_MEASURE);
  const double fftw = MedianSecondsFresh([&] { std::copy(source.begin(), source.end(), buffer.begin()); },
                                         [&] {
                                           fftwf_execute(plan);
                                           benchmark::DoNotOptimize(buffer.data());
                                         });
  fftwf_destroy_plan(plan);
  state.counters["x_fftw"] = SecondsPerOurs(n) / fftw;
#endif
}

void BM_PlainLoopOrderFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<float> source = Signal(n);
  std::vector<float> data(source.size());
  for (auto _ : state) {
    state.PauseTiming();
    std::copy(source.begin(), source.end(), data.begin());
    state.ResumeTiming();
    PlainFft(data.data(), n, +1);
    benchmark::DoNotOptimize(data.data());
  }
  PrepareFft(n);
  const double plain = MedianSecondsFresh([&] { std::copy(source.begin(), source.end(), data.begin()); },
                                          [&] {
                                            PlainFft(data.data(), n, +1);
                                            benchmark::DoNotOptimize(data.data());
                                          });
  state.SetLabel(FftPathName());
  state.counters["x_plain_order"] = plain / SecondsPerOurs(n);
}

}  // namespace

BENCHMARK(BM_ForwardFft)->RangeMultiplier(2)->Range(1024, 262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopOrderFft)->Arg(8192)->Arg(262144)->Unit(benchmark::kMillisecond);
