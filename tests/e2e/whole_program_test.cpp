// The whole program on a real sound server, as a user meets it: the test
// signal of the sound lab goes into the sink that Marnivo records, the driver
// presses START and sets sliders and options, and the lab measures what
// Marnivo plays into the other sink. Each test prints what it measured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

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
    const std::vector<int16_t> out = SettledStretch(lab, 1.0, kStretch, &first);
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

}  // namespace
}  // namespace e2e
