// Helpers shared by the e2e tests and the demo: waiting for what the program
// plays, taking settled stretches of it, finding its delay. They run on the
// driver thread (they wait; they never touch the user interface).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wave/wave_counters.h"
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

// The first frame of a dropout in a steady signal: a window of 1024 frames (23 ms)
// whose RMS, in either channel, is under half the median window's. A server
// that misses a deadline under load (a stream underrun anywhere between the
// lab and back) leaves such a gap of silence. -1 when there is none.
int64_t FindDropout(const std::vector<int16_t>& stretch);

// SettledStretch for level and sample measurements of a steady signal: a
// stretch with a dropout is reported and replaced by a later one, up to
// `attempts` stretches in all. The last one taken is returned either way, so
// that a signal that keeps dropping out still fails the measurement.
std::vector<int16_t> SteadyStretch(SoundLab& lab, double skipSeconds, uint64_t frames,
                                   uint64_t* first = nullptr, int attempts = 3);

struct DelayMeasure {
  LagMatch match;
  double seconds = 0.0;  // from marnivo_in to marnivo_out
};
// Where the recorded stretch at `first` sits in the played signal: lags up to
// `maxSeconds` either way. Use a broadband signal (noise).
DelayMeasure MeasureDelay(SoundLab& lab, const std::vector<int16_t>& stretch, uint64_t first,
                          double maxSeconds = 4.0);

// MeasureDelay on a SteadyStretch of `frames` frames, measured again on a
// later stretch (up to `attempts` in all) while the match is under
// `minCorrelation`: a shift inside the stretch (a server that ran dry or
// skipped for less than FindDropout sees, under load) splits it between two
// lags. Each poor match is reported with what the sound system counted
// meanwhile. The last measure is returned either way, so that a delay that
// keeps moving still fails. *first gets the measured stretch's first frame.
DelayMeasure SteadyDelay(SoundLab& lab, double skipSeconds, uint64_t frames, uint64_t* first = nullptr,
                         double minCorrelation = 0.9, int attempts = 3);

// What the sound system counted since `before`, for a report:
// "N bytes of silence filled, M blocks dropped".
std::string CountedSince(const platform::WaveCounters& before);

// Text of a level ratio, "+11.98 dB".
std::string DbText(double ratio);

}  // namespace e2e
