// The FFT alone: ours against FFTW's single-precision in-place complex
// transform (counter x_fftw: our time over FFTW's), and the straightforward
// loop order against ours at n = 262144 (counter x_plain_order: the plain
// order's time over ours).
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

// Seconds per call of f, over at least 0.2 s.
template <class F>
double SecondsPerCall(F&& f) {
  using Clock = std::chrono::steady_clock;
  long calls = 0;
  const auto start = Clock::now();
  auto now = start;
  do {
    f();
    ++calls;
    now = Clock::now();
  } while (now - start < std::chrono::milliseconds(200));
  return std::chrono::duration<double>(now - start).count() / static_cast<double>(calls);
}

double SecondsPerOurs(int n) {
  std::vector<float> data = Signal(n);
  return SecondsPerCall([&] {
    ForwardFft(data.data(), n);
    benchmark::DoNotOptimize(data.data());
  });
}

void BM_ForwardFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PrepareFft(n);
  std::vector<float> data = Signal(n);
  for (auto _ : state) {
    // Values grow by n per call; the work per butterfly does not depend on them.
    ForwardFft(data.data(), n);
    benchmark::DoNotOptimize(data.data());
  }
  const double butterflies = static_cast<double>(n) / 2 * __builtin_ctz(static_cast<unsigned>(n));
  state.counters["ns_per_butterfly"] =
      benchmark::Counter(butterflies * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                 benchmark::Counter::kInvert);
#ifdef MARNIVO_HAVE_FFTW
  std::vector<float> buffer = Signal(n);
  auto* complexData = reinterpret_cast<fftwf_complex*>(buffer.data());
  fftwf_plan plan = fftwf_plan_dft_1d(n, complexData, complexData, FFTW_BACKWARD, FFTW_MEASURE);
  const std::vector<float> fresh = Signal(n);  // planning overwrote the buffer
  std::copy(fresh.begin(), fresh.end(), buffer.begin());
  const double fftw = SecondsPerCall([&] {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(buffer.data());
  });
  fftwf_destroy_plan(plan);
  state.counters["x_fftw"] = SecondsPerOurs(n) / fftw;
#endif
}

void BM_PlainLoopOrderFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<float> data = Signal(n);
  for (auto _ : state) {
    PlainFft(data.data(), n, +1);
    benchmark::DoNotOptimize(data.data());
  }
  PrepareFft(n);
  std::vector<float> plainData = Signal(n);
  const double plain = SecondsPerCall([&] {
    PlainFft(plainData.data(), n, +1);
    benchmark::DoNotOptimize(plainData.data());
  });
  state.counters["x_plain_order"] = plain / SecondsPerOurs(n);
}

}  // namespace

BENCHMARK(BM_ForwardFft)->RangeMultiplier(2)->Range(1024, 262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopOrderFft)->Arg(262144)->Unit(benchmark::kMillisecond);
