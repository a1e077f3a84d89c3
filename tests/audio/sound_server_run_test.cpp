// The two devices on the private PulseAudio server: a two-tone signal (1000 Hz
// on the left, 4000 Hz on the right) is played into the first null sink, whose
// monitor is the default source; the devices equalize it with the left
// 1000 Hz band raised by 12 dB and play it to the default sink (the second
// null sink), whose monitor this test records.
#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "audio/mm_in_device.h"
#include "audio/mm_out_device.h"
#include "dsp/gain_curve.h"
#include "tests/audio/audio_test_support.h"
#include "tests/dsp/test_gain_tables.h"
#include "tests/support/simple_stream.h"
#include "platform/wave/wave_counters.h"

namespace {

using audio_test::BoxRecorder;
using audio_test::LabelWindow;
using audio_test::WaitUntil;

constexpr int kRate = 44100;
constexpr int kBlock = 16384;
constexpr double kLeftHz = 1000.0;
constexpr double kRightHz = 4000.0;
constexpr double kAmplitude = 3000.0;
constexpr float kRaise = 4.0f;  // +12 dB on the left 1000 Hz band
constexpr int kChunkFrames = 4410;

std::string Pactl(const char* command) {
  std::string result;
  FILE* pipe = popen((std::string("pactl ") + command).c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) result += buffer;
  pclose(pipe);
  while (!result.empty() && (result.back() == '\n' || result.back() == ' ')) result.pop_back();
  return result;
}

pa_simple* Connect(pa_stream_direction_t direction, const std::string& device) {
  static_assert(kRate == 44100);
  return test_support::OpenSimpleStream(direction, device.c_str(), "test", "marnivo audio test", kChunkFrames);
}

// Amplitude of the `hz` component of one channel of interleaved samples.
double Amplitude(const std::vector<short>& samples, int channel, std::size_t firstFrame,
                 std::size_t frames, double hz) {
  long double c = 0, s = 0;
  for (std::size_t t = 0; t < frames; ++t) {
    const double x = samples[(firstFrame + t) * 2 + channel];
    const double phase = 2 * std::numbers::pi * hz * static_cast<double>(t) / kRate;
    c += x * std::cos(phase);
    s += x * std::sin(phase);
  }
  return 2.0 * std::sqrt(static_cast<double>(c * c + s * s)) / static_cast<double>(frames);
}

TEST(SoundServerRun, RaisedLeftBandShowsOnTheLeftOnlyWithNoLostSlot) {
  const std::string source = Pactl("get-default-source");  // "<first sink>.monitor"
  const std::string sink = Pactl("get-default-sink");      // the second sink
  ASSERT_GT(source.size(), 8u);
  ASSERT_EQ(source.substr(source.size() - 8), ".monitor") << source;
  const std::string firstSink = source.substr(0, source.size() - 8);
  ASSERT_NE(firstSink, sink);

  TestGainTables tables;
  BandGainTable[2 * 9 - 1] = kRaise;  // band 9 is 1000 Hz; odd slots are the left channel
  BuildGainCurve(kBlock);
  ASSERT_GT(GainCurveEntries(), 0);

  BoxRecorder boxes;
  LabelWindow labels;
  auto input = std::make_unique<mm_In_Device>(labels.handle(), kBlock);
  auto output = std::make_unique<mm_Out_Device>(labels.handle(), kBlock);
  input->AttachOutput(output.get());
  ASSERT_EQ(output->Open(), 1);
  ASSERT_EQ(input->Open(), 1);
  ASSERT_EQ(input->Start(), 1);
  ASSERT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text;

  std::atomic<bool> stop{false};
  std::atomic<bool> playerFailed{false};
  std::thread player([&] {
    pa_simple* stream = Connect(PA_STREAM_PLAYBACK, firstSink);
    if (stream == nullptr) {
      playerFailed = true;
      return;
    }
    std::vector<short> chunk(kChunkFrames * 2);
    long long frame = 0;
    while (!stop) {
      for (int t = 0; t < kChunkFrames; ++t, ++frame) {
        const double time = static_cast<double>(frame) / kRate;
        chunk[2 * t] = static_cast<short>(std::lround(kAmplitude * std::sin(2 * std::numbers::pi * kLeftHz * time)));
        chunk[2 * t + 1] = static_cast<short>(std::lround(kAmplitude * std::sin(2 * std::numbers::pi * kRightHz * time)));
      }
      if (pa_simple_write(stream, chunk.data(), chunk.size() * 2, nullptr) < 0) break;
    }
    pa_simple_free(stream);
  });

  std::mutex recordedMutex;
  std::vector<short> recorded;  // guarded by recordedMutex
  std::size_t signalChunks = 0; // consecutive chunks carrying the left tone; same guard
  std::atomic<bool> recorderFailed{false};
  std::thread recorder([&] {
    pa_simple* stream = Connect(PA_STREAM_RECORD, sink + ".monitor");
    if (stream == nullptr) {
      recorderFailed = true;
      return;
    }
    std::vector<short> chunk(kChunkFrames * 2);
    while (!stop) {
      if (pa_simple_read(stream, chunk.data(), chunk.size() * 2, nullptr) < 0) break;
      double energy = 0;
      for (int t = 0; t < kChunkFrames; ++t) energy += double(chunk[2 * t]) * chunk[2 * t];
      const bool carries = std::sqrt(energy / kChunkFrames) > kAmplitude;
      std::lock_guard lock(recordedMutex);
      recorded.insert(recorded.end(), chunk.begin(), chunk.end());
      signalChunks = carries ? signalChunks + 1 : 0;
    }
    pa_simple_free(stream);
  });

  // Four seconds of equalized signal in a row, then stop. The start may trim
  // what the server's first reports show as extra (told on label 1021, which
  // keeps it): over the last two of those seconds nothing may be dropped.
  std::uint64_t droppedBefore = 0;
  bool counted = false;
  const bool heard = WaitUntil(
      [&] {
        std::lock_guard lock(recordedMutex);
        if (signalChunks >= 20 && !counted) {
          droppedBefore = platform::ReadWaveCounters().playbackHeadersDropped;
          counted = true;
        }
        return signalChunks >= 40 || playerFailed || recorderFailed;
      },
      std::chrono::seconds(60));
  const std::uint64_t droppedTotal = platform::ReadWaveCounters().playbackHeadersDropped;
  stop = true;
  player.join();
  recorder.join();
  ASSERT_FALSE(playerFailed);
  ASSERT_FALSE(recorderFailed);
  ASSERT_TRUE(heard);

  input->Stop();
  input->Close();
  output->Close();
  std::printf("blocks dropped: %llu at the start, %llu after\n", static_cast<unsigned long long>(droppedBefore),
              static_cast<unsigned long long>(droppedTotal - droppedBefore));
  EXPECT_EQ(droppedTotal, droppedBefore) << "a block was dropped after the start";
  if (droppedTotal == 0) {
    EXPECT_EQ(labels.text(1021), "") << "a slot was lost";
  }
  EXPECT_TRUE(boxes.boxes().empty());
  input.reset();
  output.reset();

  // The last three seconds of the signal run.
  const std::size_t frames = 3 * kRate;
  const std::size_t first = recorded.size() / 2 - frames;
  const double left = Amplitude(recorded, 0, first, frames, kLeftHz);
  const double right = Amplitude(recorded, 1, first, frames, kRightHz);
  const double leftCross = Amplitude(recorded, 0, first, frames, kRightHz);
  const double rightCross = Amplitude(recorded, 1, first, frames, kLeftHz);
  std::printf("left 1000 Hz %.1f (x%.3f), right 4000 Hz %.1f (x%.3f), crosstalk %.1f / %.1f\n", left,
              left / kAmplitude, right, right / kAmplitude, leftCross, rightCross);
  EXPECT_GT(left / kAmplitude, 3.0);
  EXPECT_LT(left / kAmplitude, 4.5);
  EXPECT_NEAR(right / kAmplitude, 1.0, 0.1);
  EXPECT_LT(leftCross, kAmplitude * 0.05);
  EXPECT_LT(rightCross, kAmplitude * 0.05);
}

}  // namespace
