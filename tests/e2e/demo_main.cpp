// The demo's driver (run by scripts/demo): the real program on the private
// sound server and the offscreen platform. It raises the left 1000 Hz band to
// +12 dB and lowers the right 100 Hz band to -12 dB, presses START, plays
// white noise through Marnivo, records what it plays, and writes into the
// folder given as its argument:
//   main_window.png  the main window with its sliders where they were set
//   response.png     the measured response of each channel (output / input)
// It prints the figures it measured. Exit code 0 when both pictures exist.
#include <QImage>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/window/application.h"
#include "platform/window/window.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/lab_environment.h"
#include "tests/e2e/program_driver.h"
#include "tests/e2e/response_plot.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace e2e {
HINSTANCE TestInstance = nullptr;
}

namespace {

using namespace e2e;

constexpr int kLeft1000HzSlider = 1013;
constexpr int kRight100HzSlider = 1047;
// Band law: gain = 10^((50 - position) * 0.025), 0.5 dB per position.
constexpr int kPlus12Db = 26;
constexpr int kMinus12Db = 74;
constexpr uint64_t kMeasureFrames = 15 * kRate;
constexpr int kSegment = 32768;

double At(const std::vector<ResponsePoint>& points, double hz) {
  const ResponsePoint* best = nullptr;
  for (const ResponsePoint& p : points) {
    if (best == nullptr || std::abs(p.hz - hz) < std::abs(best->hz - hz)) best = &p;
  }
  return best != nullptr ? best->db : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  std::filesystem::create_directories(folder);
  SetUpLabEnvironment((folder + "/xdg-runtime").c_str());
  std::printf("%s", DescribeSoundServer().c_str());
  TestInstance = platform::InitApplication(argc, argv);

  SoundLab lab;
  std::string error;
  if (!lab.Start(WhiteNoise(6000, 7), &error)) {
    std::fprintf(stderr, "demo: the sound lab cannot start: %s\n", error.c_str());
    return 1;
  }
  std::string failure;
  bool screenshot = false;
  std::vector<PlotCurve> curves;
  RunProgram(TestInstance, [&](Driver& driver) {
    driver.DragBand(kLeft1000HzSlider, kPlus12Db);
    driver.DragBand(kRight100HzSlider, kMinus12Db);
    driver.Click(IDC_START);
    std::printf("status: %s\n", driver.Status().c_str());
    if (!WaitForOutput(lab, 500.0)) {
      failure = "nothing came through Marnivo";
      return;
    }
    std::printf("sound is coming through; measuring %llu s of it\n",
                static_cast<unsigned long long>(kMeasureFrames / kRate));
    uint64_t first = 0;
    const std::vector<int16_t> out = SteadyStretch(lab, 1.0, kMeasureFrames, &first);
    if (out.size() != 2 * kMeasureFrames) {
      failure = "the recording stopped";
      return;
    }
    const DelayMeasure delay =
        MeasureDelay(lab, std::vector<int16_t>(out.begin(), out.begin() + 2 * 16384), first);
    std::printf("delay through Marnivo: %.1f ms (correlation %.3f)\n", delay.seconds * 1e3,
                delay.match.correlation);
    const std::vector<int16_t> in = lab.Played(static_cast<int64_t>(first) - delay.match.lag, kMeasureFrames);
    const char* names[2] = {"left (1000 Hz band +12 dB)", "right (100 Hz band -12 dB)"};
    const unsigned colours[2] = {0xD02020, 0x2050D0};
    for (int channel : {0, 1}) {
      const auto raw = Response(in, out, channel, kSegment);
      curves.push_back({names[channel], colours[channel], SmoothOctave(raw, 1.0 / 12.0, 20.0, 20000.0)});
      std::printf("%s: 100 Hz %+.2f dB, 1000 Hz %+.2f dB, 10000 Hz %+.2f dB\n", names[channel], At(raw, 100.0),
                  At(raw, 1000.0), At(raw, 10000.0));
    }
    const std::string shot = folder + "/main_window.png";
    screenshot = OnUiThread([&] { return platform::SaveWindowImage(driver.Main(), shot.c_str()); });
    std::printf("final status: %s\n", driver.Status().c_str());
  });
  lab.Stop();
  if (!failure.empty()) {
    std::fprintf(stderr, "demo: %s\n", failure.c_str());
    return 1;
  }
  const std::string plot = folder + "/response.png";
  const bool plotted = SaveResponsePlot(
      plot, "Marnivo: measured response, output / input (white noise, left 1000 Hz +12 dB, right 100 Hz -12 dB)",
      curves);
  platform::ShutdownApplication();
  std::printf("wrote %s/main_window.png%s\n", folder.c_str(), screenshot ? "" : " (FAILED)");
  std::printf("wrote %s%s\n", plot.c_str(), plotted ? "" : " (FAILED)");
  return screenshot && plotted ? 0 : 1;
}
