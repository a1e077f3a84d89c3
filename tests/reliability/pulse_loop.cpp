/*
 * Two threads run from construction to destruction: one writes noise to the server, the other
 * reads the recorded sound back and folds it into a ring of frames and per-second sums under
 * mutex_. When a read or write fails, that side frees its stream and connects again, while the
 * figures gathered so far stay. The measurements take the same mutex, so they see whole chunks
 * only.
 */
#include "tests/reliability/pulse_loop.h"

#include <pulse/simple.h>

#include <chrono>
#include <cmath>
#include <random>

#include "tests/support/simple_stream.h"

namespace reliability {
namespace {

pa_simple* Connect(pa_stream_direction_t direction, const char* device, const char* name) {
  // The stream helper fixes 44100 Hz itself, so another Rate would give seconds of the wrong
  // length.
  static_assert(PulseLoop::Rate == 44100);
  return test_support::OpenSimpleStream(direction, device, name, "marnivo reliability test", 1024);
}

// Waits a little before connecting again, so that a dead server is not
// hammered; returns false when the loop is being ended.
bool Pause(const std::atomic<bool>& stop) {
  for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return !stop;
}

}  // namespace

PulseLoop::PulseLoop() : recent_(RecentFrames * 2) {
  player_ = std::thread([this] { Play(); });
  recorder_ = std::thread([this] { Record(); });
}

PulseLoop::~PulseLoop() {
  stop_ = true;
  player_.join();
  recorder_.join();
}

void PulseLoop::Play() {
  std::minstd_rand random(20240601);
  std::uniform_real_distribution<double> noise(-NoisePeak, NoisePeak);
  std::vector<std::int16_t> chunk(2048);
  bool first = true;
  while (!stop_) {
    pa_simple* out = Connect(PA_STREAM_PLAYBACK, "marnivo_in", "noise");
    if (out == nullptr) {
      if (!Pause(stop_)) break;
      continue;
    }
    if (!first) ++reconnects_;
    first = false;
    while (!stop_) {
      for (auto& sample : chunk) sample = static_cast<std::int16_t>(noise(random));
      int error = 0;
      // The size is in bytes: 2048 samples of 2 bytes are 1024 stereo frames, the chunk Connect
      // asks for.
      if (pa_simple_write(out, chunk.data(), chunk.size() * 2, &error) < 0) break;
    }
    pa_simple_free(out);
  }
}

void PulseLoop::Record() {
  std::vector<std::int16_t> chunk(2048);
  bool first = true;
  while (!stop_) {
    pa_simple* in = Connect(PA_STREAM_RECORD, "marnivo_out.monitor", "recorder");
    if (in == nullptr) {
      if (!Pause(stop_)) break;
      continue;
    }
    if (!first) ++reconnects_;
    first = false;
    while (!stop_) {
      int error = 0;
      if (pa_simple_read(in, chunk.data(), chunk.size() * 2, &error) < 0) break;
      std::lock_guard lock(mutex_);
      for (std::size_t k = 0; k + 1 < chunk.size(); k += 2) {
        const std::size_t slot = (frames_ % RecentFrames) * 2;
        recent_[slot] = chunk[k];
        recent_[slot + 1] = chunk[k + 1];
        ++frames_;
        secondSum_ += static_cast<double>(chunk[k]) * chunk[k] + static_cast<double>(chunk[k + 1]) * chunk[k + 1];
        // A second holds 88200 samples, hence the division by 2 * Rate. The sums are members, so a
        // partial second carries on after a reconnect.
        if (++secondFrames_ == Rate) {
          seconds_.push_back(std::sqrt(secondSum_ / (2.0 * Rate)));
          secondSum_ = 0.0;
          secondFrames_ = 0;
        }
      }
    }
    pa_simple_free(in);
  }
}

std::uint64_t PulseLoop::Frames() {
  std::lock_guard lock(mutex_);
  return frames_;
}

double PulseLoop::RecentRms(std::size_t frames) {
  std::lock_guard lock(mutex_);
  if (frames > RecentFrames) frames = RecentFrames;
  // Asking for 0 frames must return here, or the division below would be 0 / 0.
  if (frames_ < frames || frames == 0) return 0.0;
  double sum = 0.0;
  for (std::size_t k = 0; k < frames; ++k) {
    // Walks back from the newest frame: with frames_ at 65537, k = 0 reads slot 0 and k = 1 wraps
    // to slot 131070.
    const std::size_t slot = ((frames_ - 1 - k) % RecentFrames) * 2;
    sum += static_cast<double>(recent_[slot]) * recent_[slot] +
           static_cast<double>(recent_[slot + 1]) * recent_[slot + 1];
  }
  return std::sqrt(sum / (2.0 * frames));
}

std::vector<double> PulseLoop::SecondRms() {
  std::lock_guard lock(mutex_);
  return seconds_;
}

}  // namespace reliability
