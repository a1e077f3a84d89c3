#include "platform/wave/scripted_sound_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <optional>

#include "platform/wave/playback_pacer.h"
#include "platform/wave/wave_counters.h"

namespace platform {

struct ScriptedSoundSystem::State {
  std::mutex mutex;  // guards everything below but the returns
  std::optional<SoundResult> failCaptureOpen, failPlaybackOpen, failStart, failStop;
  std::deque<std::int16_t> pendingCapture;
  std::vector<std::int16_t> played;
  CaptureTarget* capture = nullptr;   // the open capture stream's target
  bool captureRunning = false;
  PlaybackSource* playback = nullptr; // the open playback stream's source
  bool captureLost = false, playbackLost = false;  // of the open streams
  std::string lostReason;
  std::uint64_t now = 0;
  int captureOpens = 0, playbackOpens = 0, playbackResets = 0;
  WAVEFORMATEX format{};

  // The served playback stream (SetPlaybackClock).
  bool serverClock = false;
  double skew = 0;
  PlaybackPacer pacer;
  std::deque<std::int16_t> server;  // samples the server holds
  double owed = 0;                  // frames due to play, not played yet
  bool serverDry = true;
  std::size_t queuedAfterPace = 0;
  std::atomic<std::uint64_t> written{0};
  std::atomic<std::uint64_t> playbackReturned{0};

  std::mutex returnsMutex;  // guards returns; taken inside wave-layer calls
  std::vector<Return> returns;

  static SoundResult TakeFailure(std::optional<SoundResult>& failure) {
    SoundResult result = failure.value_or(SoundResult{});
    failure.reset();
    return result;
  }

  // mutex held.
  std::size_t DeliverCaptureLocked(std::size_t maxSamples) {
    if (capture == nullptr || !captureRunning || captureLost) return 0;
    const std::size_t n = std::min(maxSamples, pendingCapture.size());
    if (n == 0) return 0;
    const auto end = pendingCapture.begin() + static_cast<std::ptrdiff_t>(n);
    std::vector<std::int16_t> chunk(pendingCapture.begin(), end);
    pendingCapture.erase(pendingCapture.begin(), end);
    capture->Deliver(chunk.data(), n * sizeof(std::int16_t));
    return n;
  }
  std::size_t DeliverPlaybackLocked(std::size_t maxSamples) {
    if (playback == nullptr || playbackLost) return 0;
    const std::size_t want = std::min(maxSamples, playback->Pending() / sizeof(std::int16_t));
    if (want == 0) return 0;
    std::vector<std::int16_t> chunk(want);
    const std::size_t got = playback->Take(chunk.data(), want * sizeof(std::int16_t)) / sizeof(std::int16_t);
    played.insert(played.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    return got;
  }
  unsigned Channels() const { return format.nChannels != 0 ? format.nChannels : 2; }
  std::uint32_t Rate() const { return format.nSamplesPerSec != 0 ? format.nSamplesPerSec : 44100; }
  std::size_t FrameBytes() const { return Channels() * sizeof(std::int16_t); }

  // mutex held: the served stream starts afresh (open, reset).
  void RestartServer() {
    pacer.Restart(Rate(), FrameBytes());
    server.clear();
    owed = 0;
    serverDry = true;
    queuedAfterPace = 0;
    lastRate = Rate();
  }

  // mutex held. The served stream over `frames` of the capture clock: new
  // blocks are paced as the Pulse backend paces them, the server plays by its
  // own clock, then takes what it has room for (two blocks).
  void ServePlaybackLocked(std::size_t frames) {
    if (playback == nullptr || playbackLost) return;
    const std::size_t block = playback->BlockBytes();
    const std::size_t pending = playback->Pending();
    const std::size_t held = server.size() * sizeof(std::int16_t);
    if (block != 0 && pending > queuedAfterPace) {
      const PlaybackPacer::Step step =
          pacer.OnArrival(held + pending, pending, block, serverDry, true, static_cast<double>(now) / Rate());
      if (step.drop > 0) playback->Skip(step.drop);
      if (step.silence > 0) {
        server.insert(server.end(), step.silence / sizeof(std::int16_t), 0);
        CountPlaybackSilence(step.silence);
      }
      if (step.rate != lastRate) CountPlaybackRate(step.rate);  // as the backend asks the server
      lastRate = step.rate;
      serverDry = false;
    }
    owed += static_cast<double>(frames) * (1.0 + skew) * pacer.rate() / Rate();
    const auto due = static_cast<std::size_t>(owed);
    owed -= static_cast<double>(due);
    const std::size_t want = due * Channels();
    const std::size_t n = std::min(want, server.size());
    played.insert(played.end(), server.begin(), server.begin() + static_cast<std::ptrdiff_t>(n));
    server.erase(server.begin(), server.begin() + static_cast<std::ptrdiff_t>(n));
    if (n < want && block != 0) serverDry = true;  // an underflow
    if (block != 0 && server.size() * sizeof(std::int16_t) < 2 * block) {
      const std::size_t room = 2 * block - server.size() * sizeof(std::int16_t);
      std::vector<std::int16_t> chunk(room / sizeof(std::int16_t));
      const std::size_t got = playback->Take(chunk.data(), room) / sizeof(std::int16_t);
      server.insert(server.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    }
    queuedAfterPace = playback->Pending();
  }
  std::uint32_t lastRate = 44100;  // the rate last asked
};

class ScriptedSoundSystem::Capture : public CaptureStream {
 public:
  explicit Capture(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~Capture() override {
    std::lock_guard lock(state_->mutex);
    state_->capture = nullptr;
    state_->captureRunning = false;
    state_->captureLost = false;
  }
  SoundResult Start() override {
    std::lock_guard lock(state_->mutex);
    if (state_->captureLost) return {MMSYSERR_ERROR, state_->lostReason};
    SoundResult result = State::TakeFailure(state_->failStart);
    if (result.ok()) state_->captureRunning = true;
    return result;
  }
  SoundResult Stop() override {
    std::lock_guard lock(state_->mutex);
    SoundResult result = State::TakeFailure(state_->failStop);
    state_->captureRunning = false;
    return result;
  }

 private:
  std::shared_ptr<State> state_;
};

class ScriptedSoundSystem::Playback : public PlaybackStream {
 public:
  explicit Playback(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~Playback() override {
    std::lock_guard lock(state_->mutex);
    state_->playback = nullptr;
    state_->playbackLost = false;
  }
  void Written() override { state_->written.fetch_add(1, std::memory_order_relaxed); }
  void Reset() override {
    std::lock_guard lock(state_->mutex);
    ++state_->playbackResets;
    state_->RestartServer();
  }

 private:
  std::shared_ptr<State> state_;
};

ScriptedSoundSystem::ScriptedSoundSystem() : state_(std::make_shared<State>()) {}
ScriptedSoundSystem::~ScriptedSoundSystem() = default;

void ScriptedSoundSystem::FailNextCaptureOpen(MMRESULT result, std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->failCaptureOpen = SoundResult{result, std::move(reason)};
}
void ScriptedSoundSystem::FailNextPlaybackOpen(MMRESULT result, std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->failPlaybackOpen = SoundResult{result, std::move(reason)};
}
void ScriptedSoundSystem::FailNextCaptureStart(MMRESULT result, std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->failStart = SoundResult{result, std::move(reason)};
}
void ScriptedSoundSystem::FailNextCaptureStop(MMRESULT result, std::string reason) {
  std::lock_guard lock(state_->mutex);
  state_->failStop = SoundResult{result, std::move(reason)};
}

int ScriptedSoundSystem::LoseServer(const std::string& reason) {
  std::lock_guard lock(state_->mutex);
  state_->lostReason = reason;
  int told = 0;
  if (state_->capture != nullptr && !state_->captureLost) {
    state_->captureLost = true;
    state_->captureRunning = false;
    state_->capture->Lost(reason.c_str());
    ++told;
  }
  if (state_->playback != nullptr && !state_->playbackLost) {
    state_->playbackLost = true;
    state_->playback->Lost(reason.c_str());
    ++told;
  }
  return told;
}

void ScriptedSoundSystem::PushCapture(const std::int16_t* samples, std::size_t count) {
  std::lock_guard lock(state_->mutex);
  state_->pendingCapture.insert(state_->pendingCapture.end(), samples, samples + count);
}
void ScriptedSoundSystem::PushCapture(const std::vector<std::int16_t>& samples) {
  PushCapture(samples.data(), samples.size());
}
std::size_t ScriptedSoundSystem::PendingCapture() const {
  std::lock_guard lock(state_->mutex);
  return state_->pendingCapture.size();
}
std::size_t ScriptedSoundSystem::DeliverCapture(std::size_t maxSamples) {
  std::lock_guard lock(state_->mutex);
  return state_->DeliverCaptureLocked(maxSamples);
}
std::size_t ScriptedSoundSystem::DeliverPlayback(std::size_t maxSamples) {
  std::lock_guard lock(state_->mutex);
  return state_->DeliverPlaybackLocked(maxSamples);
}

std::size_t ScriptedSoundSystem::DropPlayback(std::size_t maxSamples) {
  std::lock_guard lock(state_->mutex);
  if (state_->playback == nullptr || state_->playbackLost) return 0;
  return state_->playback->Skip(maxSamples * sizeof(std::int16_t)) / sizeof(std::int16_t);
}

void ScriptedSoundSystem::AdvanceFrames(std::size_t frames) {
  std::lock_guard lock(state_->mutex);
  state_->now += frames;
  const std::size_t samples = frames * state_->Channels();
  state_->DeliverCaptureLocked(samples);
  if (state_->serverClock) {
    state_->ServePlaybackLocked(frames);
  } else {
    state_->DeliverPlaybackLocked(samples);
  }
}
void ScriptedSoundSystem::SetPlaybackClock(double skew) {
  std::lock_guard lock(state_->mutex);
  state_->serverClock = true;
  state_->skew = skew;
  state_->RestartServer();
}
std::uint32_t ScriptedSoundSystem::PlaybackRate() const {
  std::lock_guard lock(state_->mutex);
  return state_->serverClock && state_->playback != nullptr ? state_->pacer.rate() : state_->Rate();
}
std::size_t ScriptedSoundSystem::ServerHeldFrames() const {
  std::lock_guard lock(state_->mutex);
  return state_->server.size() / state_->Channels();
}
std::uint64_t ScriptedSoundSystem::WrittenCalls() const {
  return state_->written.load(std::memory_order_relaxed);
}
std::uint64_t ScriptedSoundSystem::PlaybackHeadersReturned() const {
  return state_->playbackReturned.load(std::memory_order_relaxed);
}
void ScriptedSoundSystem::AdvanceMs(unsigned milliseconds) {
  std::uint64_t rate;
  {
    std::lock_guard lock(state_->mutex);
    rate = state_->format.nSamplesPerSec != 0 ? state_->format.nSamplesPerSec : 44100;
  }
  AdvanceFrames(static_cast<std::size_t>(rate * milliseconds / 1000));
}
std::uint64_t ScriptedSoundSystem::NowFrames() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

std::vector<std::int16_t> ScriptedSoundSystem::Played() const {
  std::lock_guard lock(state_->mutex);
  return state_->played;
}
void ScriptedSoundSystem::ClearPlayed() {
  std::lock_guard lock(state_->mutex);
  state_->played.clear();
}
std::vector<ScriptedSoundSystem::Return> ScriptedSoundSystem::Returns() const {
  std::lock_guard lock(state_->returnsMutex);
  return state_->returns;
}
void ScriptedSoundSystem::ClearReturns() {
  std::lock_guard lock(state_->returnsMutex);
  state_->returns.clear();
}

bool ScriptedSoundSystem::CaptureOpen() const {
  std::lock_guard lock(state_->mutex);
  return state_->capture != nullptr;
}
bool ScriptedSoundSystem::CaptureRunning() const {
  std::lock_guard lock(state_->mutex);
  return state_->capture != nullptr && state_->captureRunning;
}
bool ScriptedSoundSystem::PlaybackOpen() const {
  std::lock_guard lock(state_->mutex);
  return state_->playback != nullptr;
}
int ScriptedSoundSystem::CaptureOpens() const {
  std::lock_guard lock(state_->mutex);
  return state_->captureOpens;
}
int ScriptedSoundSystem::PlaybackOpens() const {
  std::lock_guard lock(state_->mutex);
  return state_->playbackOpens;
}
int ScriptedSoundSystem::PlaybackResets() const {
  std::lock_guard lock(state_->mutex);
  return state_->playbackResets;
}
WAVEFORMATEX ScriptedSoundSystem::LastFormat() const {
  std::lock_guard lock(state_->mutex);
  return state_->format;
}

SoundResult ScriptedSoundSystem::OpenCapture(const WAVEFORMATEX& format, CaptureTarget* target,
                                             std::unique_ptr<CaptureStream>* stream) {
  std::lock_guard lock(state_->mutex);
  SoundResult result = State::TakeFailure(state_->failCaptureOpen);
  if (!result.ok()) return result;
  if (state_->capture != nullptr) return {MMSYSERR_ALLOCATED, "The scripted capture stream is already open"};
  state_->capture = target;
  state_->captureRunning = false;
  state_->format = format;
  ++state_->captureOpens;
  *stream = std::make_unique<Capture>(state_);
  return result;
}

SoundResult ScriptedSoundSystem::OpenPlayback(const WAVEFORMATEX& format, PlaybackSource* source,
                                              std::unique_ptr<PlaybackStream>* stream) {
  std::lock_guard lock(state_->mutex);
  SoundResult result = State::TakeFailure(state_->failPlaybackOpen);
  if (!result.ok()) return result;
  if (state_->playback != nullptr) return {MMSYSERR_ALLOCATED, "The scripted playback stream is already open"};
  state_->playback = source;
  state_->format = format;
  ++state_->playbackOpens;
  state_->RestartServer();
  *stream = std::make_unique<Playback>(state_);
  return result;
}

void ScriptedSoundSystem::HeaderReturned(UINT message, const void* handle, const WAVEHDR* header) {
  const DWORD bytes = message == MM_WIM_DATA ? header->dwBytesRecorded : header->dwBufferLength;
  if (message == MM_WOM_DONE) state_->playbackReturned.fetch_add(1, std::memory_order_relaxed);
  std::lock_guard lock(state_->returnsMutex);
  state_->returns.push_back({message, handle, header, bytes});
}

}  // namespace platform
