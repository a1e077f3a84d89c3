// The sound lab: plays a test signal into the sink that Marnivo records and
// records the sink that Marnivo plays to, on the private sound server
// (scripts/sound-server: marnivo_in and marnivo_out.monitor), through
// libpulse's simple API, each direction on a thread of its own.
//
// Frames are counted from the lab's start in each direction: played frame p
// is signal frame p; recorded frame r is the r-th frame read from the
// monitor. The lab also samples the latency of its own two streams, so that a
// match between a played and a recorded frame (found by the analysis) can be
// turned into the time between the moment the frame entered marnivo_in and
// the moment it left marnivo_out: the delay of what is between the sinks.
//
// Threads: Start, Stop and every query from one test thread (any thread but
// the lab's own); the queries copy under a lock and may run while the lab
// plays. Nothing here waits on the user-interface thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/test_signals.h"

namespace e2e {

class SoundLab {
 public:
  SoundLab() = default;
  ~SoundLab();
  SoundLab(const SoundLab&) = delete;
  SoundLab& operator=(const SoundLab&) = delete;

  // Opens both streams and starts playing `signal` into `playSink` (null:
  // the server's default sink) and recording. False with the server's reason
  // in *error when a stream cannot be opened.
  bool Start(Signal signal, std::string* error, const char* playSink = "marnivo_in");
  // Ends both threads and closes the streams. Safe to call twice.
  void Stop();

  // A failure met by a stream thread after Start (empty while none).
  std::string StreamError();

  uint64_t RecordedFrames();
  // Interleaved recorded samples of frames [first, first + frames); fewer
  // when not recorded yet.
  std::vector<int16_t> Recorded(uint64_t first, uint64_t frames);
  // The same stretch of what was (or will be) played: regenerated from the
  // signal. Frames before 0 are silence.
  std::vector<int16_t> Played(int64_t first, uint64_t frames) const;

  // Waits until at least `frames` frames have been recorded; false after the
  // deadline or when a stream failed.
  bool WaitForRecorded(uint64_t frames, std::chrono::milliseconds deadline);

  // Seconds between the moment played frame p entered marnivo_in and the
  // moment recorded frame p + lag left marnivo_out, from the lab's latency
  // samples (medians). NaN before both streams have samples.
  double DelaySeconds(int64_t lagFrames);
  // The same from the latency samples of the last `windowSeconds` only (a
  // trimmed mean): for long runs, where the sinks' clocks and the steady
  // clock drift apart, so that a frame's time is only known near the moment
  // it was played.
  double RecentDelaySeconds(int64_t lagFrames, double windowSeconds);
  // Median latency of the lab's own streams, seconds.
  double PlaybackLatencySeconds();
  double RecordLatencySeconds();

 private:
  void Play(void* stream);
  void Record(void* stream);
  double OffsetMedian(std::vector<double>& offsets);
  void Fail(const std::string& text);

  Signal signal_;
  std::atomic<bool> stop_{false};
  std::thread player_;
  std::thread recorder_;
  std::mutex mutex_;  // guards everything below
  std::vector<int16_t> recorded_;
  // Estimates of "wall time of frame 0" (seconds on the steady clock) for
  // each direction, one per latency sample.
  std::vector<double> playOffsets_;
  std::vector<double> recordOffsets_;
  std::vector<double> playTimes_;    // when each offset was taken
  std::vector<double> recordTimes_;
  std::vector<double> playLatencies_;
  std::vector<double> recordLatencies_;
  std::string error_;
};

}  // namespace e2e
