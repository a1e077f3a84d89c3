// The program on PipeWire at its default 48 kHz graph rate: Marnivo's 44.1 kHz
// streams and the lab's are resampled on the way in and out, so samples are
// not compared; levels and the spectrum are, within tolerances.
#include <gtest/gtest.h>

#include <algorithm>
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

const std::vector<Tone> kTones = {{100, 3000}, {1000, 3000}, {5000, 3000}, {12000, 3000}};

// Power from 20 Hz to 20 kHz outside the tones, relative to the tones', dB.
double RestDb(const std::vector<int16_t>& out, int channel) {
  constexpr int kSpectrum = 65536;
  const std::vector<double> power = PowerSpectrum(out, channel, kSpectrum);
  double inTones = 0.0, rest = 0.0;
  for (size_t k = 0; k < power.size(); ++k) {
    const double hz = static_cast<double>(k) * kRate / kSpectrum;
    if (hz < 20.0 || hz > 20000.0) continue;
    bool nearTone = false;
    for (const Tone& tone : kTones) nearTone = nearTone || std::abs(hz - tone.hz) < 10.0;
    (nearTone ? inTones : rest) += power[k];
  }
  return 10.0 * std::log10(std::max(rest, 1e-30) / inTones);
}

// Gains of the tones, dB, [channel][tone].
std::vector<std::vector<double>> Gains(const std::vector<int16_t>& out) {
  std::vector<std::vector<double>> gains(2);
  for (int channel : {0, 1}) {
    for (const Tone& tone : kTones) gains[channel].push_back(Db(ToneAmplitude(out, channel, tone.hz) / tone.amplitude));
  }
  return gains;
}

void Print(const char* what, const std::vector<std::vector<double>>& gains, const double rest[2]) {
  std::printf("48 kHz graph, %s:", what);
  for (int channel : {0, 1}) {
    for (size_t k = 0; k < kTones.size(); ++k) {
      std::printf(" %g Hz %s %+.2f dB,", kTones[k].hz, channel == 0 ? "L" : "R", gains[channel][k]);
    }
    std::printf(" rest %s %.1f dB;", channel == 0 ? "L" : "R", rest[channel]);
  }
  std::printf("\n");
}

TEST(Resampled, LevelsAndSpectrumHoldThroughTheResampledServer) {
  SoundLab lab;
  std::string error;
  ASSERT_TRUE(lab.Start(Tones(kTones), &error)) << error;
  std::vector<std::string> boxes;
  const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
    // Pass-through first: what is not the tones is the servers' resampling.
    HWND panel = driver.OpenConfigPanel();
    ASSERT_NE(panel, nullptr);
    driver.Click(panel, IDC_DISABLE_EQUALIZER);
    ASSERT_TRUE(driver.CloseDialog(panel, IDOK));
    driver.Click(IDC_START);
    ASSERT_EQ(driver.Status(), StatusRunning);
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through Marnivo";
    // A break in the sound (a server that skipped or ran dry for a few
    // milliseconds, shorter than FindDropout sees, under load) spreads over
    // the spectrum: such a stretch is reported and a later one measured, up
    // to three in all; the last one is checked either way.
    std::vector<int16_t> out;
    double rest[2] = {0.0, 0.0};
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const platform::WaveCounters before = platform::ReadWaveCounters();
      out = SteadyStretch(lab, attempt == 1 ? 1.0 : 0.0, 2 * kRate);
      ASSERT_EQ(out.size(), 4u * kRate);
      rest[0] = RestDb(out, 0);
      rest[1] = RestDb(out, 1);
      if (rest[0] < -60.0 && rest[1] < -60.0) break;
      std::printf("pass-through stretch with rest L %.1f dB, R %.1f dB (attempt %d of 3); meanwhile %s\n", rest[0],
                  rest[1], attempt, CountedSince(before).c_str());
    }
    auto gains = Gains(out);
    Print("pass-through", gains, rest);
    for (int channel : {0, 1}) {
      for (size_t k = 0; k < kTones.size(); ++k) EXPECT_NEAR(gains[channel][k], 0.0, 0.5) << kTones[k].hz;
      EXPECT_LT(rest[channel], -60.0) << "channel " << channel;
    }

    // The equalizer again, with the left 1000 Hz band at +12 dB.
    panel = driver.OpenConfigPanel();
    ASSERT_NE(panel, nullptr);
    driver.Click(panel, IDC_DISABLE_EQUALIZER);
    EXPECT_FALSE(driver.Checked(panel, IDC_DISABLE_EQUALIZER));
    ASSERT_TRUE(driver.CloseDialog(panel, IDOK));
    driver.DragBand(1013, 26);
    out = SteadyStretch(lab, 1.5, 2 * kRate);
    ASSERT_EQ(out.size(), 4u * kRate);
    gains = Gains(out);
    rest[0] = RestDb(out, 0);
    rest[1] = RestDb(out, 1);
    Print("+12 dB left 1000 Hz band", gains, rest);
    for (int channel : {0, 1}) {
      for (size_t k = 0; k < kTones.size(); ++k) {
        const double expected = channel == 0 && kTones[k].hz == 1000 ? 12.0 : 0.0;
        EXPECT_NEAR(gains[channel][k], expected, expected != 0.0 ? 1.0 : 0.5) << kTones[k].hz << " Hz, channel " << channel;
      }
    }
    boxes = driver.Boxes();
  });
  EXPECT_EQ(exitCode, 0);
  for (const std::string& box : boxes) ADD_FAILURE() << "message box: " << box;
  EXPECT_EQ(lab.StreamError(), "");
}

}  // namespace
}  // namespace e2e
