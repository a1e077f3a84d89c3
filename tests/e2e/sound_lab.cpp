#include "tests/e2e/sound_lab.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/support/simple_stream.h"

namespace e2e {
namespace {

constexpr const char* kRecordSource = "marnivo_out.monitor";
constexpr uint32_t kChunkFrames = 1024;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

pa_simple* Open(pa_stream_direction_t direction, const char* device, const char* name,
                std::string* error) {
  // A short playback buffer (four chunks) keeps the lab's own latency small
  // and steady; the recorder takes what the monitor gives in chunk pieces.
  static_assert(kRate == 44100);
  return test_support::OpenSimpleStream(direction, device, name, "marnivo sound lab", kChunkFrames, error);
}

}  // namespace

SoundLab::~SoundLab() { Stop(); }

bool SoundLab::Start(Signal signal, std::string* error, const char* playSink) {
  Stop();
  signal_ = std::move(signal);
  stop_ = false;
  {
    std::lock_guard lock(mutex_);
    recorded_.clear();
    playOffsets_.clear();
    recordOffsets_.clear();
    playTimes_.clear();
    recordTimes_.clear();
    playLatencies_.clear();
    recordLatencies_.clear();
    error_.clear();
  }
  pa_simple* in = Open(PA_STREAM_RECORD, kRecordSource, "lab recorder", error);
  if (in == nullptr) return false;
  pa_simple* out = Open(PA_STREAM_PLAYBACK, playSink, "lab player", error);
  if (out == nullptr) {
    pa_simple_free(in);
    return false;
  }
  recorder_ = std::thread([this, in] { Record(in); });
  player_ = std::thread([this, out] { Play(out); });
  return true;
}

void SoundLab::Stop() {
  stop_ = true;
  if (player_.joinable()) player_.join();
  if (recorder_.joinable()) recorder_.join();
}

void SoundLab::Fail(const std::string& text) {
  std::lock_guard lock(mutex_);
  if (error_.empty()) error_ = text;
}

std::string SoundLab::StreamError() {
  std::lock_guard lock(mutex_);
  return error_;
}

void SoundLab::Play(void* handle) {
  auto* stream = static_cast<pa_simple*>(handle);
  std::vector<int16_t> chunk(kChunkFrames * 2);
  uint64_t written = 0;
  while (!stop_) {
    for (uint32_t k = 0; k < kChunkFrames; ++k) signal_(written + k, &chunk[2 * k]);
    int code = 0;
    if (pa_simple_write(stream, chunk.data(), chunk.size() * sizeof(int16_t), &code) < 0) {
      Fail(std::string("lab player: ") + pa_strerror(code));
      break;
    }
    written += kChunkFrames;
    const double now = Now();
    const pa_usec_t latency = pa_simple_get_latency(stream, &code);
    if (latency == static_cast<pa_usec_t>(-1)) continue;
    // The last frame written (written - 1) enters the sink `latency` from now.
    const double seconds = latency / 1e6;
    std::lock_guard lock(mutex_);
    playOffsets_.push_back(now + seconds - static_cast<double>(written - 1) / kRate);
    playTimes_.push_back(now);
    playLatencies_.push_back(seconds);
  }
  int code = 0;
  pa_simple_drain(stream, &code);
  pa_simple_free(stream);
}

void SoundLab::Record(void* handle) {
  auto* stream = static_cast<pa_simple*>(handle);
  std::vector<int16_t> chunk(kChunkFrames * 2);
  uint64_t read = 0;
  while (!stop_) {
    int code = 0;
    if (pa_simple_read(stream, chunk.data(), chunk.size() * sizeof(int16_t), &code) < 0) {
      Fail(std::string("lab recorder: ") + pa_strerror(code));
      break;
    }
    read += kChunkFrames;
    const double now = Now();
    const pa_usec_t latency = pa_simple_get_latency(stream, &code);
    std::lock_guard lock(mutex_);
    recorded_.insert(recorded_.end(), chunk.begin(), chunk.end());
    if (latency == static_cast<pa_usec_t>(-1)) continue;
    // The next frame to read (read) left the sink `latency` ago.
    const double seconds = latency / 1e6;
    recordOffsets_.push_back(now - seconds - static_cast<double>(read) / kRate);
    recordTimes_.push_back(now);
    recordLatencies_.push_back(seconds);
  }
  pa_simple_free(stream);
}

uint64_t SoundLab::RecordedFrames() {
  std::lock_guard lock(mutex_);
  return recorded_.size() / 2;
}

std::vector<int16_t> SoundLab::Recorded(uint64_t first, uint64_t frames) {
  std::lock_guard lock(mutex_);
  const uint64_t total = recorded_.size() / 2;
  if (first >= total) return {};
  const uint64_t last = std::min(total, first + frames);
  return {recorded_.begin() + static_cast<std::ptrdiff_t>(2 * first),
          recorded_.begin() + static_cast<std::ptrdiff_t>(2 * last)};
}

std::vector<int16_t> SoundLab::Played(int64_t first, uint64_t frames) const {
  std::vector<int16_t> samples(2 * frames, 0);
  for (uint64_t k = 0; k < frames; ++k) {
    const int64_t frame = first + static_cast<int64_t>(k);
    if (frame >= 0) signal_(static_cast<uint64_t>(frame), &samples[2 * k]);
  }
  return samples;
}

bool SoundLab::WaitForRecorded(uint64_t frames, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (RecordedFrames() < frames) {
    if (!StreamError().empty() || std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

double SoundLab::OffsetMedian(std::vector<double>& values) {
  if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
  std::vector<double> sorted = values;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  return sorted[sorted.size() / 2];
}

double SoundLab::DelaySeconds(int64_t lagFrames) {
  std::lock_guard lock(mutex_);
  // Frame p enters at playOffset + p / rate; frame r = p + lag leaves at
  // recordOffset + r / rate.
  return OffsetMedian(recordOffsets_) - OffsetMedian(playOffsets_) +
         static_cast<double>(lagFrames) / kRate;
}

double SoundLab::RecentDelaySeconds(int64_t lagFrames, double windowSeconds) {
  std::lock_guard lock(mutex_);
  const auto recent = [windowSeconds](const std::vector<double>& times, const std::vector<double>& offsets) {
    if (times.empty()) return std::vector<double>{};
    const double from = times.back() - windowSeconds;
    const auto first = std::lower_bound(times.begin(), times.end(), from) - times.begin();
    return std::vector<double>(offsets.begin() + first, offsets.end());
  };
  // A trimmed mean: the estimates follow the servers' chunks in a sawtooth,
  // which a mean over many chunks evens out; the tenth at each end (a late
  // wake-up of a lab thread) is left out.
  const auto trimmedMean = [](std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const size_t cut = values.size() / 10;
    double sum = 0;
    for (size_t i = cut; i < values.size() - cut; ++i) sum += values[i];
    return sum / static_cast<double>(values.size() - 2 * cut);
  };
  return trimmedMean(recent(recordTimes_, recordOffsets_)) - trimmedMean(recent(playTimes_, playOffsets_)) +
         static_cast<double>(lagFrames) / kRate;
}

double SoundLab::PlaybackLatencySeconds() {
  std::lock_guard lock(mutex_);
  return OffsetMedian(playLatencies_);
}

double SoundLab::RecordLatencySeconds() {
  std::lock_guard lock(mutex_);
  return OffsetMedian(recordLatencies_);
}

}  // namespace e2e
