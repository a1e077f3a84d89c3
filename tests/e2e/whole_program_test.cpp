// The whole program on a real sound server, as a user meets it: the test
// signal of the sound lab goes into the sink that Marnivo records, the driver
// presses START and sets sliders and options, and the lab measures what
// Marnivo plays into the other sink. Each test prints what it measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/wave/wave_counters.h"
#include "platform/window/window.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/program_driver.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace e2e {
namespace {

constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kLeft1000HzSlider = 1013;  // SliderTable index 16
// Band law: gain = 10^((50 - position) * 0.025), 0.5 dB per position.
constexpr int kPlus12DbPosition = 26;

class WholeProgram : public testing::Test {
 protected:
  void TearDown() override { lab.Stop(); }

  // Starts the lab with `signal`; false (and a failure) when it cannot.
  bool StartLab(Signal signal) {
    std::string error;
    const bool started = lab.Start(std::move(signal), &error);
    EXPECT_TRUE(started) << error;
    return started;
  }
  // Runs the program with `script` on the driver thread; expects a clean end
  // without any message box.
  void Run(const std::function<void(Driver&)>& script) {
    std::vector<std::string> boxes;
    const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
      script(driver);
      boxes = driver.Boxes();
    });
    EXPECT_EQ(exitCode, 0);
    for (const std::string& box : boxes) ADD_FAILURE() << "message box: " << box;
    EXPECT_EQ(lab.StreamError(), "");
  }
  // The option box `id` of the configuration panel, ticked; OK.
  static void TickOption(Driver& driver, int id) {
    HWND panel = driver.OpenConfigPanel();
    ASSERT_NE(panel, nullptr) << "the configuration panel did not open";
    driver.Click(panel, id);
    EXPECT_TRUE(driver.Checked(panel, id));
    ASSERT_TRUE(driver.CloseDialog(panel, IDOK));
  }
  static void Start(Driver& driver) {
    driver.Click(IDC_START);
    ASSERT_EQ(driver.Status(), StatusRunning);
  }

  SoundLab lab;
};

TEST_F(WholeProgram, PassThroughPlaysTheInputSamplesUnchanged) {
  if (!StartLab(WhiteNoise(12000, 1))) return;
  Run([&](Driver& driver) {
    TickOption(driver, IDC_DISABLE_EQUALIZER);
    Start(driver);
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through Marnivo";
    constexpr uint64_t kStretch = 10 * kRate;
    uint64_t first = 0;
    const std::vector<int16_t> out = SteadyStretch(lab, 1.0, kStretch, &first);
    ASSERT_EQ(out.size(), 2 * kStretch);
    const std::vector<int16_t> head(out.begin(), out.begin() + 2 * 16384);
    const DelayMeasure delay = MeasureDelay(lab, head, first);
    const std::vector<int16_t> in = lab.Played(static_cast<int64_t>(first) - delay.match.lag, kStretch);
    const uint64_t equal = EqualFrames(in, out);
    std::printf("pass-through: delay %.1f ms (%lld frames between the lab's streams, correlation %.4f), "
                "%llu of %llu frames equal\n",
                delay.seconds * 1e3, static_cast<long long>(delay.match.lag), delay.match.correlation,
                static_cast<unsigned long long>(equal), static_cast<unsigned long long>(kStretch));
    std::printf("lab streams' own latency: playback %.1f ms, record %.1f ms\n",
                lab.PlaybackLatencySeconds() * 1e3, lab.RecordLatencySeconds() * 1e3);
    EXPECT_EQ(equal, kStretch) << "first difference at frame " << equal;
    EXPECT_GT(delay.seconds, 0.0);
  });
}

TEST_F(WholeProgram, FlatCurvesKeepEveryToneAtItsLevel) {
  const std::vector<Tone> tones = {{60, 3000}, {250, 3000}, {1000, 3000}, {4000, 3000}, {12500, 3000}};
  if (!StartLab(Tones(tones))) return;
  Run([&](Driver& driver) {
    Start(driver);
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through Marnivo";
    const std::vector<int16_t> out = SteadyStretch(lab, 1.0, 2 * kRate);
    ASSERT_EQ(out.size(), 4u * kRate);
    std::printf("flat curves, tone levels out/in:");
    for (const Tone& tone : tones) {
      for (int channel : {kLeft, kRight}) {
        const double ratio = ToneAmplitude(out, channel, tone.hz) / tone.amplitude;
        std::printf(" %g Hz %s %s,", tone.hz, channel == kLeft ? "L" : "R", DbText(ratio).c_str());
        EXPECT_NEAR(Db(ratio), 0.0, 0.2) << tone.hz << " Hz, channel " << channel;
      }
    }
    std::printf("\n");
  });
}

TEST_F(WholeProgram, LeftBandAt1000HzRaisedBy12Db) {
  const std::vector<Tone> tones = {{100, 3000}, {1000, 3000}, {10000, 3000}};
  if (!StartLab(Tones(tones))) return;
  Run([&](Driver& driver) {
    Start(driver);
    driver.DragBand(kLeft1000HzSlider, kPlus12DbPosition);
    EXPECT_EQ(driver.Text(driver.Main(), IDC_GAIN_DB), "12.000000");
    EXPECT_EQ(driver.Text(driver.Main(), IDC_FREQUENCY), "1000");
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through Marnivo";
    const std::vector<int16_t> out = SteadyStretch(lab, 1.5, 2 * kRate);
    ASSERT_EQ(out.size(), 4u * kRate);
    double gain[2][3];
    for (int channel : {kLeft, kRight}) {
      for (size_t k = 0; k < tones.size(); ++k) {
        gain[channel][k] = Db(ToneAmplitude(out, channel, tones[k].hz) / tones[k].amplitude);
      }
    }
    std::printf("+12 dB left 1000 Hz band: left 100 Hz %+.2f, 1000 Hz %+.2f, 10000 Hz %+.2f dB; "
                "right 100 Hz %+.2f, 1000 Hz %+.2f, 10000 Hz %+.2f dB\n",
                gain[kLeft][0], gain[kLeft][1], gain[kLeft][2], gain[kRight][0], gain[kRight][1],
                gain[kRight][2]);
    EXPECT_NEAR(gain[kLeft][1], 12.0, 1.0);
    EXPECT_NEAR(gain[kRight][1], 0.0, 0.5);
    for (int channel : {kLeft, kRight}) {
      EXPECT_NEAR(gain[channel][0], 0.0, 0.5) << "100 Hz, channel " << channel;
      EXPECT_NEAR(gain[channel][2], 0.0, 0.5) << "10000 Hz, channel " << channel;
    }
  });
}

TEST_F(WholeProgram, DelayFollowsTheBlockSizeChosenInThePanel) {
  if (!StartLab(WhiteNoise(8000, 2))) return;
  struct Phase {
    int blockSamples;
    int sliderPosition;  // 2^(p + 11) samples
    double delaySeconds = 0.0;
  };
  std::vector<Phase> phases = {{16384, 3}, {65536, 5}, {4096, 1}, {2048, 0}};
  Run([&](Driver& driver) {
    for (size_t i = 0; i < phases.size(); ++i) {
      Phase& phase = phases[i];
      if (i > 0) {
        // While the equalizer runs: the panel's OK rebuilds and leaves it stopped.
        HWND panel = driver.OpenConfigPanel();
        ASSERT_NE(panel, nullptr) << "the configuration panel did not open";
        driver.DragBlockSize(panel, phase.sliderPosition);
        EXPECT_EQ(driver.Text(panel, IDC_BLOCK_SIZE), std::to_string(phase.blockSamples));
        ASSERT_TRUE(driver.CloseDialog(panel, IDOK));
        EXPECT_EQ(driver.Status(), StatusPushPlayToRestart);
      }
      Start(driver);
      const std::uint64_t underflowsAtStart = platform::ReadWaveCounters().playbackUnderflows;
      ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through at " << phase.blockSamples;
      const auto flowing = std::chrono::steady_clock::now();
      const double blockSeconds = phase.blockSamples / 2.0 / kRate;
      // Past the first blocks, whatever the previous size left in the sink,
      // and the start's checks (at 65536 samples each looks at three
      // arrivals, and one that trimmed looks again); a stretch with a dropout
      // or a shift (the server run dry on a loaded machine, which at 2048
      // samples leaves a stretch that correlates poorly) is reported and
      // measured again on a later one.
      DelayMeasure delay = SteadyDelay(lab, 7 * blockSeconds + 1.0, 16384);
      ASSERT_GT(delay.match.correlation, 0.0) << "no stretch recorded at " << phase.blockSamples;
      // The lab's timing of its frames from this size's run only: over the
      // whole test it moved by up to 46 ms under ThreadSanitizer on
      // PipeWire, the program's own stream unchanged, and a median over all
      // of it mixed the sizes. (A lab started afresh for each size does not
      // do: on PulseAudio a recorder that joins the sink's monitor after the
      // 65536-sample run reports latencies of 0.2 to 0.3 s that wander.)
      delay.seconds = lab.RecentDelaySeconds(
          delay.match.lag, std::chrono::duration<double>(std::chrono::steady_clock::now() - flowing).count());
      phase.delaySeconds = delay.seconds;
      // A further stretch of at least eight blocks for lost slots to show.
      // The start may trim what the server's first reports show as extra,
      // and that is told on the status line, which keeps it: from here on
      // nothing may be dropped.
      const std::uint64_t droppedAtStart = platform::ReadWaveCounters().playbackHeadersDropped;
      ASSERT_FALSE(SettledStretch(lab, 8 * blockSeconds + 1.0, 1).empty());
      const platform::WaveCounters counters = platform::ReadWaveCounters();
      const std::uint64_t droppedSince = counters.playbackHeadersDropped - droppedAtStart;
      const std::uint64_t underflows = counters.playbackUnderflows - underflowsAtStart;
      const std::string status = driver.Status();
      std::printf("block %d samples (%.1f ms): delay %.1f ms = %.2f blocks (correlation %.3f); status \"%s\"; "
                  "blocks dropped so far %llu, then %llu; server ran dry %llu times\n",
                  phase.blockSamples, blockSeconds * 1e3, delay.seconds * 1e3, delay.seconds / blockSeconds,
                  delay.match.correlation, status.c_str(), static_cast<unsigned long long>(droppedAtStart),
                  static_cast<unsigned long long>(droppedSince), static_cast<unsigned long long>(underflows));
      EXPECT_GT(delay.match.correlation, 0.9) << phase.blockSamples;
      // A server that ran dry (a loaded machine) delays what follows by the
      // gap, and the blocks behind it go to bring the delay back: told, as
      // the status line shows. Without one nothing may go.
      if (phase.blockSamples >= 4096 && underflows == 0) {
        EXPECT_EQ(droppedSince, 0u) << "at " << phase.blockSamples;
        if (droppedAtStart == 0) {
          EXPECT_EQ(status.find("LOST SYNCHRO"), std::string::npos) << "at " << phase.blockSamples;
        }
      }
      // About two blocks of delay, plus what the server adds.
      EXPECT_GT(delay.seconds, 1.0 * blockSeconds) << phase.blockSamples;
      EXPECT_LT(delay.seconds, 3.0 * blockSeconds + 0.15) << phase.blockSamples;
    }
  });
  // Larger blocks, longer delays; the step from 16384 to 65536 is about two
  // blocks' worth of the difference.
  EXPECT_GT(phases[1].delaySeconds, phases[0].delaySeconds);
  EXPECT_GT(phases[0].delaySeconds, phases[2].delaySeconds);
  EXPECT_GT(phases[2].delaySeconds, phases[3].delaySeconds);
  const double step = phases[1].delaySeconds - phases[0].delaySeconds;
  const double blockStep = (65536 - 16384) / 2.0 / kRate;
  EXPECT_GT(step, 1.5 * blockStep);
  EXPECT_LT(step, 2.5 * blockStep);
}

TEST_F(WholeProgram, RingModulationMovesA1000HzToneTo11800And13800Hz) {
  constexpr double kAmplitude = 8000.0;
  if (!StartLab(Tones({{1000, kAmplitude}}))) return;
  Run([&](Driver& driver) {
    TickOption(driver, IDC_SPECIAL_EFFECT);
    Start(driver);
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through Marnivo";
    const std::vector<int16_t> out = SteadyStretch(lab, 1.0, 2 * kRate);
    ASSERT_EQ(out.size(), 4u * kRate);
    std::printf("ring modulation, 1000 Hz in:");
    for (int channel : {kLeft, kRight}) {
      const double lower = ToneAmplitude(out, channel, 11800) / kAmplitude;
      const double upper = ToneAmplitude(out, channel, 13800) / kAmplitude;
      const double rest = ToneAmplitude(out, channel, 1000) / kAmplitude;
      const double carrier = ToneAmplitude(out, channel, 12800) / kAmplitude;
      std::printf(" %s: 11800 Hz %s, 13800 Hz %s, 1000 Hz %s, 12800 Hz %s;", channel == kLeft ? "L" : "R",
                  DbText(lower).c_str(), DbText(upper).c_str(), DbText(rest).c_str(), DbText(carrier).c_str());
      // A product with a sine carrier: half the amplitude in each side band.
      EXPECT_NEAR(Db(lower), Db(0.5), 0.5) << "channel " << channel;
      EXPECT_NEAR(Db(upper), Db(0.5), 0.5) << "channel " << channel;
      EXPECT_LT(Db(rest), -40.0) << "channel " << channel;
      EXPECT_LT(Db(carrier), -40.0) << "channel " << channel;
    }
    std::printf("\n");
  });
}

}  // namespace
}  // namespace e2e
