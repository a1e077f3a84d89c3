// The demo's plot of a measured frequency response: output over input in dB
// for each channel, on a logarithmic frequency axis from 20 Hz to 20 kHz,
// with the fifteen band centres marked. Drawn with QPainter into a QImage.
//
// Threads: the thread that owns the Qt application (QPainter on a QImage
// needs fonts).
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/signal_analysis.h"

namespace e2e {

struct PlotCurve {
  std::string label;                 // e.g. "left"
  unsigned rgb;                      // 0xRRGGBB
  std::vector<ResponsePoint> points; // ascending frequency
};

// Writes the plot as a PNG; false when the file cannot be written.
bool SaveResponsePlot(const std::string& pngPath, const std::string& title,
                      const std::vector<PlotCurve>& curves);

}  // namespace e2e
