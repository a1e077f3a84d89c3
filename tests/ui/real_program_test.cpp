// The real program on the private PulseAudio server: a 1000 Hz tone is played
// into the sink that Marnivo records, START is pressed, the left 1000 Hz band
// is dragged to +12 dB, and the change is measured in what Marnivo plays.
#include <gtest/gtest.h>

#include <pulse/simple.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/application.h"
#include "platform/wave/wave_counters.h"
#include "platform/window/window.h"
#include "tests/support/simple_stream.h"
#include "tests/ui/program_harness.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

constexpr int Rate = 44100;
constexpr double ToneHz = 1000.0;
constexpr double ToneAmplitude = 4000.0;

pa_simple* OpenStream(pa_stream_direction_t direction, const char* device, const char* name) {
  static_assert(Rate == 44100);
  std::string error;
  pa_simple* stream = test_support::OpenSimpleStream(direction, device, name, "marnivo test", 1024, &error);
  if (stream == nullptr) ADD_FAILURE() << error;
  return stream;
}

// Plays the tone into marnivo_in and records marnivo_out's monitor, each on a
// thread of its own, until destroyed.
class ToneLoop {
 public:
  ToneLoop() {
    player_ = std::thread([this] { Play(); });
    recorder_ = std::thread([this] { Record(); });
  }
  ~ToneLoop() {
    stop_ = true;
    player_.join();
    recorder_.join();
  }
  size_t Frames() {
    std::lock_guard lock(mutex_);
    return recorded_.size() / 2;
  }
  // Amplitude of the tone in the last `frames` recorded frames, per channel.
  double Level(int channel, size_t frames) {
    std::lock_guard lock(mutex_);
    const size_t total = recorded_.size() / 2;
    if (total < frames) return 0.0;
    const double w = 2.0 * M_PI * ToneHz / Rate;
    double re = 0.0, im = 0.0;
    for (size_t k = 0; k < frames; ++k) {
      const double x = recorded_[(total - frames + k) * 2 + channel];
      re += x * std::cos(w * k);
      im -= x * std::sin(w * k);
    }
    return 2.0 * std::hypot(re, im) / frames;
  }

 private:
  void Play() {
    pa_simple* out = OpenStream(PA_STREAM_PLAYBACK, "marnivo_in", "tone");
    if (out == nullptr) return;
    std::vector<int16_t> chunk(2048);
    uint64_t frame = 0;
    while (!stop_) {
      for (size_t k = 0; k < chunk.size() / 2; ++k, ++frame) {
        const auto s = static_cast<int16_t>(ToneAmplitude * std::sin(2.0 * M_PI * ToneHz * frame / Rate));
        chunk[2 * k] = s;
        chunk[2 * k + 1] = s;
      }
      int error = 0;
      if (pa_simple_write(out, chunk.data(), chunk.size() * 2, &error) < 0) break;
    }
    pa_simple_free(out);
  }
  void Record() {
    pa_simple* in = OpenStream(PA_STREAM_RECORD, "marnivo_out.monitor", "recorder");
    if (in == nullptr) return;
    std::vector<int16_t> chunk(2048);
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(in, chunk.data(), chunk.size() * 2, &error) < 0) break;
      std::lock_guard lock(mutex_);
      recorded_.insert(recorded_.end(), chunk.begin(), chunk.end());
    }
    pa_simple_free(in);
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int16_t> recorded_;  // guarded by mutex_
  std::thread player_;
  std::thread recorder_;
};

class RealProgramTest : public ProgramTest {
 protected:
  void SetUp() override {
    useScriptedSound = false;
    ProgramTest::SetUp();
  }
};

double Db(double ratio) { return 20.0 * std::log10(ratio); }

TEST_F(RealProgramTest, BandDragChangesWhatThePulseServerPlays) {
  ToneLoop tone;
  constexpr size_t Window = 16384;  // frames measured, two blocks
  // Both channels' tone levels over the last Window frames, from a stretch in
  // which the sound system neither dropped nor filled anything: on a loaded
  // machine a drop or a fill breaks the tone's phase, which lowers what the
  // measure finds. Three windows pass after the counters are read, so that a
  // drop or fill just before (it plays some 2.2 blocks later) lies before the
  // window measured. Up to three tries; the last is taken either way.
  const auto steadyLevels = [&](double* left, double* right) {
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const platform::WaveCounters before = platform::ReadWaveCounters();
      const size_t mark = tone.Frames();
      if (!WaitUntil([&] { return tone.Frames() > mark + 3 * Window; })) return false;
      *left = tone.Level(0, Window);
      *right = tone.Level(1, Window);
      const platform::WaveCounters after = platform::ReadWaveCounters();
      if (after.playbackBytesDropped == before.playbackBytesDropped &&
          after.playbackSilenceBytes == before.playbackSilenceBytes) {
        return true;
      }
      std::printf("the sound system dropped or filled during measurement %d; measured again\n", attempt);
    }
    return true;
  };
  const int exitCode = RunProgram([&] {
    HWND w = MainWindow;
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    ASSERT_EQ(Text(w, IDC_STATUS), "Equalizer running...");
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;

    // Flat: the tone comes out at its own level once the path has filled.
    ASSERT_TRUE(WaitUntil([&] { return tone.Level(0, Window) > 0.8 * ToneAmplitude; },
                          std::chrono::seconds(30)))
        << "no tone through Marnivo, level " << tone.Level(0, Window);
    double leftFlat = 0, rightFlat = 0;
    ASSERT_TRUE(steadyLevels(&leftFlat, &rightFlat));
    EXPECT_NEAR(Db(leftFlat / ToneAmplitude), 0.0, 0.5);
    EXPECT_NEAR(Db(rightFlat / ToneAmplitude), 0.0, 0.5);

    // Left 1000 Hz to +12 dB (position 26), as a drag of its thumb.
    SendDlgItemMessageA(w, 1013, TBM_SETPOS, TRUE, 26);
    Scroll(w, WM_VSCROLL, 1013, TB_THUMBTRACK, 26);
    ASSERT_EQ(Text(w, IDC_GAIN_DB), "12.000000");
    ASSERT_TRUE(WaitUntil([&] { return Db(tone.Level(0, Window) / leftFlat) > 10.0; },
                          std::chrono::seconds(30)))
        << "left gain only " << Db(tone.Level(0, Window) / leftFlat) << " dB";
    // The curve reaches the full band gain at 1000 Hz's neighbouring bin.
    double leftRaised = 0, rightRaised = 0;
    ASSERT_TRUE(steadyLevels(&leftRaised, &rightRaised));
    const double leftGain = Db(leftRaised / leftFlat);
    const double rightGain = Db(rightRaised / rightFlat);
    std::printf("flat %.2f / %.2f dB of input; after +12 dB left band: left %+.2f dB, right %+.2f dB\n",
                Db(leftFlat / ToneAmplitude), Db(rightFlat / ToneAmplitude), leftGain, rightGain);
    EXPECT_NEAR(leftGain, 12.0, 1.0);
    EXPECT_NEAR(rightGain, 0.0, 0.5);
    EXPECT_TRUE(platform::SaveWindowImage(w, ScreenshotPath("main_window_running.png").c_str()));

    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to enable the equalizer...");
    SendMessageA(w, WM_COMMAND, IDC_QUIT, 0);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(MarnivoShutDown());
}

}  // namespace
}  // namespace ui_test
