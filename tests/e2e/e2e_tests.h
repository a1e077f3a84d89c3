// Helpers shared by the e2e tests and the demo: waiting for what the program
// plays, taking settled stretches of it, finding its delay. They run on the
// driver thread (they wait; they never touch the user interface).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "tests/e2e/signal_analysis.h"
#include "tests/e2e/sound_lab.h"

namespace e2e {

// The instance handle of platform::InitApplication (set by the tests' main).
extern HINSTANCE TestInstance;

// Waits until the last `frames` recorded frames carry a signal: RMS of the
// left channel at least `minRms`. False after the deadline.
bool WaitForOutput(SoundLab& lab, double minRms, uint64_t frames = 4096,
                   std::chrono::milliseconds deadline = std::chrono::seconds(30));

// The recorded stretch of `frames` frames that begins `skipSeconds` after
// what is recorded now (so that blocks made before a change have passed).
// Empty when it did not arrive within a generous deadline. *first gets the
// stretch's first recorded frame.
std::vector<int16_t> SettledStretch(SoundLab& lab, double skipSeconds, uint64_t frames,
                                    uint64_t* first = nullptr);

struct DelayMeasure {
  LagMatch match;
  double seconds = 0.0;  // from marnivo_in to marnivo_out
};
// Where the recorded stretch at `first` sits in the played signal: lags up to
// `maxSeconds` either way. Use a broadband signal (noise).
DelayMeasure MeasureDelay(SoundLab& lab, const std::vector<int16_t>& stretch, uint64_t first,
                          double maxSeconds = 4.0);

// Text of a level ratio, "+11.98 dB".
std::string DbText(double ratio);

}  // namespace e2e
