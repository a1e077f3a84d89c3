// The program on PipeWire at its default 48 kHz graph rate: Marnivo's 44.1 kHz
// streams and the lab's are resampled on the way in and out, so samples are
// not compared; levels and the spectrum are, within tolerances.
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

TEST(Resampled, TonesKeepTheirLevelsAndNothingElseAppears) {
  const std::vector<Tone> tones = {{100, 3000}, {1000, 3000}, {5000, 3000}, {12000, 3000}};
  SoundLab lab;
  std::string error;
  ASSERT_TRUE(lab.Start(Tones(tones), &error)) << error;
  std::vector<std::string> boxes;
  const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
    driver.Click(IDC_START);
    ASSERT_EQ(driver.Status(), StatusRunning);
    ASSERT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through Marnivo";
    const std::vector<int16_t> out = SettledStretch(lab, 1.0, 2 * kRate);
    ASSERT_EQ(out.size(), 4u * kRate);
    std::printf("48 kHz graph, tone levels out/in:");
    for (int channel : {0, 1}) {
      double tonePower = 0.0;
      for (const Tone& tone : tones) {
        const double amplitude = ToneAmplitude(out, channel, tone.hz);
        tonePower += amplitude * amplitude / 2.0;
        std::printf(" %g Hz %s %s,", tone.hz, channel == 0 ? "L" : "R", DbText(amplitude / tone.amplitude).c_str());
        EXPECT_NEAR(Db(amplitude / tone.amplitude), 0.0, 0.5) << tone.hz << " Hz, channel " << channel;
      }
      // What is not the tones: resampling noise and any glitch, as a power
      // ratio to the tones.
      const double rms = Rms(out, channel);
      const double restPower = std::max(rms * rms - tonePower, 1e-12);
      const double restDb = 10.0 * std::log10(restPower / tonePower);
      std::printf(" rest %s %.1f dB;", channel == 0 ? "L" : "R", restDb);
      EXPECT_LT(restDb, -40.0) << "channel " << channel;
    }
    std::printf("\n");
    driver.Click(IDC_START);
    boxes = driver.Boxes();
  });
  EXPECT_EQ(exitCode, 0);
  for (const std::string& box : boxes) ADD_FAILURE() << "message box: " << box;
  EXPECT_EQ(lab.StreamError(), "");
}

}  // namespace
}  // namespace e2e
