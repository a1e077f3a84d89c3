// Latency over a long run on a real server, where the clocks of capture and
// playback are not the same clock: the lab plays white noise into marnivo_in
// and records only marnivo_out.monitor; the whole program runs at one block
// size for $MARNIVO_DRIFT_MINUTES minutes (10 unless set). Every ten seconds
// the delay from marnivo_in to marnivo_out is found by aligning what was
// recorded with the known input; it must stay within 25 ms of its value a
// minute after START, with no block dropped or filled after it and no sound
// skipped.
// Prints the delay minute by minute with the wave layer's counters: blocks
// lost, silence added, and the playback rates the program asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/wave/wave_counters.h"
#include "platform/window/window.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/lab_environment.h"
#include "tests/e2e/program_driver.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace e2e {
namespace {

constexpr double kTolerance = 0.025;
constexpr double kReferenceSeconds = 60.0;
constexpr double kMeasureEverySeconds = 10.0;
constexpr uint64_t kStretchFrames = 16384;
// A resampled stream (a steered rate) matches its input less closely: the
// resampler's filter, a fractional delay (white noise half a frame off
// correlates at 0.64) and a stretch that drifts by a frame. Unrelated noise
// correlates at about 0.05.
constexpr double kMinCorrelation = 0.3;
// The lab's stream timing of the last seconds: the sinks' clocks and the
// steady clock drift apart over a long run.
constexpr double kTimingWindowSeconds = 20.0;
// Between two measures the frame lag moves only as far as a steered rate
// moves it; a block dropped or a gap of silence moves it at once.
constexpr double kLagStepSeconds = 0.005;

double RunMinutes() {
  const char* text = std::getenv("MARNIVO_DRIFT_MINUTES");
  const double minutes = text != nullptr ? std::atof(text) : 10.0;
  return minutes > 0 ? minutes : 10.0;
}

struct Sample {
  double at = 0;       // seconds after START
  double delay = 0;    // from the lab's stream timing, seconds
  int64_t lag = 0;     // frames: recorded frame r holds played frame r - lag
  double correlation = 0;
  bool dropout = false;
};

struct DriftCase {
  const char* name;
  int samples;
  int sliderPosition;  // 2^(p + 11) samples
};

// What ctest shows for a case.
void PrintTo(const DriftCase& c, std::ostream* os) { *os << c.name; }

class Drift : public testing::TestWithParam<DriftCase> {};

TEST_P(Drift, LatencyHoldsOverTheRun) {
  const DriftCase& c = GetParam();
  const double minutes = RunMinutes();
  const std::string serverName = DescribeSoundServer();
  std::printf("server: %sblock %d samples, %.1f minutes\n", serverName.c_str(), c.samples, minutes);
  SoundLab lab;
  std::string error;
  ASSERT_TRUE(lab.Start(WhiteNoise(8000, 11), &error)) << error;

  std::vector<Sample> samples;
  std::string status;
  std::vector<std::string> boxes;
  platform::WaveCounters counters;
  uint64_t silenceAtReference = 0;
  uint64_t droppedAtReference = 0;
  const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
    HWND panel = driver.OpenConfigPanel();
    ASSERT_NE(panel, nullptr);
    driver.DragBlockSize(panel, c.sliderPosition);
    ASSERT_TRUE(driver.CloseDialog(panel, IDOK));
    platform::ResetWaveCounters();
    driver.Click(IDC_START);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(driver.Status(), StatusRunning);
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through";
    const auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    std::printf("minute | delay ms | change ms | lag change ms | correlation | rate Hz (low..high) | "
                "rate switches | blocks dropped | silence ms | capture lost ms\n");
    double referenceDelay = NAN;
    for (double at = kMeasureEverySeconds; at <= minutes * 60.0 + 1e-9; at += kMeasureEverySeconds) {
      const double wait = at - elapsed();
      if (wait > 0) std::this_thread::sleep_for(std::chrono::duration<double>(wait));
      uint64_t first = 0;
      const std::vector<int16_t> out = SettledStretch(lab, 0.0, kStretchFrames, &first);
      ASSERT_EQ(out.size(), 2 * kStretchFrames) << "the recording stopped at " << at << " s";
      const DelayMeasure measure = MeasureDelay(lab, out, first);
      const double delay = lab.RecentDelaySeconds(measure.match.lag, kTimingWindowSeconds);
      Sample sample{at, delay, measure.match.lag, measure.match.correlation, FindDropout(out) >= 0};
      samples.push_back(sample);
      if (at >= kReferenceSeconds && std::isnan(referenceDelay)) {
        referenceDelay = sample.delay;
        const platform::WaveCounters atReference = platform::ReadWaveCounters();
        silenceAtReference = atReference.playbackSilenceBytes;
        droppedAtReference = atReference.playbackHeadersDropped;
      }
      // Each minute, and any measure where the delay or the counters moved.
      const platform::WaveCounters now = platform::ReadWaveCounters();
      const bool minuteMark = std::fmod(at + 1e-9, 60.0) < 1e-6 || at == kMeasureEverySeconds;
      const bool moved = samples.size() >= 2 &&
                         (std::abs(sample.lag - samples[samples.size() - 2].lag) > kRate / 500 ||
                          now.variableRateStreams != counters.variableRateStreams ||
                          now.playbackHeadersDropped != counters.playbackHeadersDropped ||
                          now.playbackSilenceBytes != counters.playbackSilenceBytes ||
                          now.captureBytesLost != counters.captureBytesLost || sample.dropout);
      counters = now;
      if (minuteMark || moved) {
        // The frame lag from the first measure: it moves only where frames
        // were dropped, added or resampled.
        const double lagChange = static_cast<double>(sample.lag - samples.front().lag) / kRate;
        std::printf("%6.2f | %8.1f | %+9.1f | %+13.1f | %11.3f | %7u..%-7u | %13llu | %14llu | %10.1f | %15.1f%s\n",
                    at / 60.0, sample.delay * 1e3, (sample.delay - referenceDelay) * 1e3, lagChange * 1e3,
                    sample.correlation, counters.lowestRate, counters.highestRate,
                    static_cast<unsigned long long>(counters.variableRateStreams),
                    static_cast<unsigned long long>(counters.playbackHeadersDropped),
                    static_cast<double>(counters.playbackSilenceBytes) / 4.0 / kRate * 1e3,
                    static_cast<double>(counters.captureBytesLost) / 4.0 / kRate * 1e3,
                    sample.dropout ? " (dropout)" : "");
        std::fflush(stdout);
      }
    }
    counters = platform::ReadWaveCounters();
    status = driver.Status();
    driver.Click(IDC_START);  // STOP
    boxes = driver.Boxes();
  });
  lab.Stop();
  EXPECT_EQ(exitCode, 0);
  for (const std::string& box : boxes) ADD_FAILURE() << "message box: " << box;
  EXPECT_EQ(lab.StreamError(), "");

  // Every measure from the reference on.
  double reference = NAN;
  bool haveReference = false;
  double worst = 0;
  double worstAt = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& sample = samples[i];
    EXPECT_GT(sample.correlation, kMinCorrelation) << "at " << sample.at << " s";
    EXPECT_FALSE(sample.dropout) << "a gap in the output at " << sample.at << " s";
    if (sample.at < kReferenceSeconds) continue;
    if (!haveReference) {
      reference = sample.delay;
      haveReference = true;
    }
    EXPECT_LE(std::abs(static_cast<double>(sample.lag - samples[i - 1].lag)) / kRate, kLagStepSeconds)
        << "sound skipped or a gap between " << samples[i - 1].at << " and " << sample.at << " s";
    const double off = std::abs(sample.delay - reference);
    if (off > worst) {
      worst = off;
      worstAt = sample.at;
    }
  }
  ASSERT_TRUE(haveReference) << "the run ended before its first minute";
  std::printf("%s: worst %.1f ms off the delay at one minute (at %.0f s); blocks dropped %llu, capture lost "
              "%llu bytes, silence %llu bytes, playback rate %u..%u Hz, variable-rate streams %llu; "
              "status \"%s\"\n",
              c.name, worst * 1e3, worstAt, static_cast<unsigned long long>(counters.playbackHeadersDropped),
              static_cast<unsigned long long>(counters.captureBytesLost),
              static_cast<unsigned long long>(counters.playbackSilenceBytes), counters.lowestRate,
              counters.highestRate, static_cast<unsigned long long>(counters.variableRateStreams), status.c_str());
  EXPECT_LT(worst, kTolerance);
  // What START trims while the server sizes its buffering is told and
  // counted, but belongs to the start; from the first minute on nothing goes.
  EXPECT_EQ(counters.playbackHeadersDropped, droppedAtReference) << "blocks were thrown away unplayed";
  EXPECT_EQ(counters.captureBytesLost, 0u) << "recorded sound found no header";
  EXPECT_EQ(counters.playbackSilenceBytes, silenceAtReference) << "silence was added after the first minute";
  // A lost slot that no drop explains: a ring slot the sound card still held.
  if (counters.playbackHeadersDropped == 0) {
    EXPECT_EQ(status.find("LOST SYNCHRO"), std::string::npos) << status;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Drift,
                         testing::Values(DriftCase{"b16384", 16384, 3}, DriftCase{"b2048", 2048, 0}),
                         [](const testing::TestParamInfo<DriftCase>& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace e2e
