#include "tests/e2e/e2e_tests.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <thread>

#include "platform/wave/wave_counters.h"

namespace e2e {

bool WaitForOutput(SoundLab& lab, double minRms, uint64_t frames, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const uint64_t total = lab.RecordedFrames();
    if (total >= frames && Rms(lab.Recorded(total - frames, frames), 0) >= minRms) return true;
    if (!lab.StreamError().empty() || std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<int16_t> SettledStretch(SoundLab& lab, double skipSeconds, uint64_t frames, uint64_t* first) {
  const uint64_t start = lab.RecordedFrames() + static_cast<uint64_t>(skipSeconds * kRate);
  const auto deadline = std::chrono::milliseconds(static_cast<int64_t>(
      (skipSeconds + static_cast<double>(frames) / kRate) * 1000.0 * 3.0 + 30000.0));
  if (first != nullptr) *first = start;
  if (!lab.WaitForRecorded(start + frames, deadline)) return {};
  return lab.Recorded(start, frames);
}

int64_t FindDropout(const std::vector<int16_t>& stretch) {
  constexpr size_t kWindow = 1024;
  const size_t windows = stretch.size() / 2 / kWindow;
  if (windows < 2) return -1;
  for (int channel : {0, 1}) {
    std::vector<double> rms(windows);
    for (size_t w = 0; w < windows; ++w) {
      const auto begin = stretch.begin() + static_cast<std::ptrdiff_t>(2 * w * kWindow);
      rms[w] = Rms(std::vector<int16_t>(begin, begin + 2 * kWindow), channel);
    }
    std::vector<double> sorted = rms;
    std::nth_element(sorted.begin(), sorted.begin() + windows / 2, sorted.end());
    const double median = sorted[windows / 2];
    for (size_t w = 0; w < windows; ++w) {
      if (rms[w] < 0.5 * median) return static_cast<int64_t>(w * kWindow);
    }
  }
  return -1;
}

std::vector<int16_t> SteadyStretch(SoundLab& lab, double skipSeconds, uint64_t frames, uint64_t* first,
                                   int attempts) {
  std::vector<int16_t> stretch;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    uint64_t start = 0;
    stretch = SettledStretch(lab, attempt == 1 ? skipSeconds : 0.0, frames, &start);
    if (first != nullptr) *first = start;
    if (stretch.size() != 2 * frames) break;
    const int64_t dropout = FindDropout(stretch);
    if (dropout < 0) break;
    std::printf("dropout in the output %.3f s into the stretch at recorded frame %llu (attempt %d of %d)\n",
                static_cast<double>(dropout) / kRate, static_cast<unsigned long long>(start), attempt,
                attempts);
  }
  return stretch;
}

DelayMeasure MeasureDelay(SoundLab& lab, const std::vector<int16_t>& stretch, uint64_t first,
                          double maxSeconds) {
  const auto reach = static_cast<int64_t>(maxSeconds * kRate);
  const uint64_t frames = stretch.size() / 2;
  const int64_t playedFirst = std::max<int64_t>(0, static_cast<int64_t>(first) - reach);
  const uint64_t playedFrames = static_cast<uint64_t>(static_cast<int64_t>(first) + reach - playedFirst) + frames;
  DelayMeasure measure;
  measure.match = FindLag(lab.Played(playedFirst, playedFrames), playedFirst, stretch,
                          static_cast<int64_t>(first));
  measure.seconds = lab.DelaySeconds(measure.match.lag);
  return measure;
}

DelayMeasure SteadyDelay(SoundLab& lab, double skipSeconds, uint64_t frames, uint64_t* first,
                         double minCorrelation, int attempts) {
  DelayMeasure delay;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    const platform::WaveCounters before = platform::ReadWaveCounters();
    uint64_t start = 0;
    const std::vector<int16_t> stretch =
        SteadyStretch(lab, attempt == 1 ? skipSeconds : 0.0, frames, &start);
    if (first != nullptr) *first = start;
    if (stretch.size() != 2 * frames) return {};
    delay = MeasureDelay(lab, stretch, start);
    if (delay.match.correlation >= minCorrelation) break;
    std::printf("poor match in the stretch at recorded frame %llu: %.1f ms, correlation %.3f (attempt %d of %d); "
                "meanwhile %s\n",
                static_cast<unsigned long long>(start), delay.seconds * 1e3, delay.match.correlation, attempt,
                attempts, CountedSince(before).c_str());
  }
  return delay;
}

std::string CountedSince(const platform::WaveCounters& before) {
  const platform::WaveCounters after = platform::ReadWaveCounters();
  char text[96];
  std::snprintf(text, sizeof text, "%llu bytes of silence filled, %llu blocks dropped",
                static_cast<unsigned long long>(after.playbackSilenceBytes - before.playbackSilenceBytes),
                static_cast<unsigned long long>(after.playbackHeadersDropped - before.playbackHeadersDropped));
  return text;
}

std::string DbText(double ratio) {
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f dB", Db(ratio));
  return text;
}

}  // namespace e2e
