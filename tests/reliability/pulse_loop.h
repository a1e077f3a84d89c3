// The test's own sound around Marnivo on the private sound server: white
// noise (fixed seed) played into marnivo_in, which Marnivo records, and
// marnivo_out's monitor, where Marnivo plays, recorded and measured. Each
// side runs on a thread of its own with libpulse's simple API and connects
// again when the server goes away, until destroyed.
//
// The recording is not kept: only the RMS of every whole second and the
// last few recorded frames, so that a long soak does not grow the process.
//
// Threads: the measurements may be called from any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace reliability {

class PulseLoop {
 public:
  static constexpr int Rate = 44100;
  // Peak of the uniform noise per channel; its RMS is NoisePeak / sqrt(3).
  static constexpr double NoisePeak = 6000.0;

  PulseLoop();
  ~PulseLoop();
  PulseLoop(const PulseLoop&) = delete;
  PulseLoop& operator=(const PulseLoop&) = delete;

  // Frames recorded so far.
  std::uint64_t Frames();
  // RMS over both channels of the last `frames` frames (at most RecentFrames);
  // 0 while fewer were recorded.
  double RecentRms(std::size_t frames);
  // RMS over both channels of every whole second recorded, in order.
  std::vector<double> SecondRms();
  // Connections made again after a failure, both sides together.
  int Reconnects() const { return reconnects_.load(); }

  static constexpr std::size_t RecentFrames = 65536;

 private:
  void Play();
  void Record();

  std::atomic<bool> stop_{false};
  std::atomic<int> reconnects_{0};
  std::mutex mutex_;  // guards the members below
  std::uint64_t frames_ = 0;
  std::vector<std::int16_t> recent_;  // ring of RecentFrames frames
  double secondSum_ = 0.0;
  int secondFrames_ = 0;
  std::vector<double> seconds_;
  std::thread player_;
  std::thread recorder_;
};

}  // namespace reliability
