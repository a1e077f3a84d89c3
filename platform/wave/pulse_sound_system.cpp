#include "platform/wave/pulse_sound_system.h"

#include "platform/wave/loop_lock_seen.h"

#include <pulse/pulseaudio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

// The one place where libpulse's errors become wave results.
MMRESULT ResultOf(int paError) {
  switch (paError) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
      return MMSYSERR_NODRIVER;
    case PA_ERR_NOENTITY:
      return MMSYSERR_BADDEVICEID;
    case PA_ERR_NOTSUPPORTED:
    case PA_ERR_INVALID:
      return WAVERR_BADFORMAT;
    case PA_ERR_BUSY:
    case PA_ERR_EXIST:
      return MMSYSERR_ALLOCATED;
    default:
      return MMSYSERR_ERROR;
  }
}

constexpr std::uint32_t kDefault = static_cast<std::uint32_t>(-1);

// One connection with one stream, on its own mainloop thread. Every member
// that the loop thread touches is guarded by the mainloop lock.
class PulseStream {
 public:
  explicit PulseStream(const char* kind) : kind_(kind) {}
  PulseStream(const PulseStream&) = delete;
  PulseStream& operator=(const PulseStream&) = delete;
  virtual ~PulseStream() { Close(); }

 protected:
  // Connects and creates the stream; `connect` connects it (lock held).
  template <typename Connect>
  SoundResult Open(const WAVEFORMATEX& format, const char* name, Connect connect) {
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return {MMSYSERR_NOMEM, "Cannot create the sound client's main loop"};
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Marnivo");
    if (context_ == nullptr) return {MMSYSERR_NOMEM, "Cannot create the sound client's context"};
    pa_context_set_state_callback(context_, &PulseStream::OnContextState, this);
    if (pa_threaded_mainloop_start(loop_) < 0) return {MMSYSERR_ERROR, "Cannot start the sound client's thread"};
    started_ = true;

    Lock();
    SoundResult result = OpenLocked(format, name, connect);
    open_ = result.ok();
    Unlock();
    return result;
  }

  // Loop thread, lock held: the stream's owner is told that the server ended
  // the stream (the connection or the stream itself failed).
  virtual void ReportLost(const char* text) = 0;

  // Lock held (or the loop not running).
  bool Ready() const { return stream_ != nullptr && pa_stream_get_state(stream_) == PA_STREAM_READY; }
  SoundResult Failure(const std::string& what) const {
    const int error = context_ != nullptr ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
    return {ResultOf(error), what + ": " + pa_strerror(error)};
  }
  SoundResult Dead() const { return Failure(std::string("The ") + kind_ + " stream has ended"); }

  // Lock held. Frees the stream and the connection; no callback runs after it.
  void DisconnectLocked() {
    if (stream_ != nullptr) {
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_set_read_callback(stream_, nullptr, nullptr);
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    if (context_ != nullptr) {
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
      pa_context_unref(context_);
      context_ = nullptr;
    }
  }
  // Subclasses free their own mainloop objects here (lock held).
  virtual void BeforeDisconnect() {}

  void Close() {
    if (loop_ == nullptr) return;
    if (started_) Lock();
    BeforeDisconnect();
    DisconnectLocked();
    if (started_) {
      Unlock();
      pa_threaded_mainloop_stop(loop_);
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  // The mainloop lock, taken and left by our threads.
  void Lock() {
    pa_threaded_mainloop_lock(loop_);
    LoopLockTaken(loop_);
  }
  void Unlock() {
    LoopLockLeft(loop_);
    pa_threaded_mainloop_unlock(loop_);
  }
  // Lock held: waits for a signal of the loop thread (the lock is left meanwhile).
  void Wait() {
    LoopLockLeft(loop_);
    pa_threaded_mainloop_wait(loop_);
    LoopLockTaken(loop_);
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;

 private:
  template <typename Connect>
  SoundResult OpenLocked(const WAVEFORMATEX& format, const char* name, Connect connect) {
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return Failure("Cannot connect to the sound server");
    }
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + PulseSoundSystem::kReadyTimeoutMs * PA_USEC_PER_MSEC,
        &PulseStream::OnTimeout, this);
    if (timer == nullptr) return {MMSYSERR_NOMEM, "Cannot create the sound client's timer"};
    SoundResult result = WaitContext();
    if (result.ok()) {
      // The stream gets the same time again.
      timedOut_ = false;
      pa_context_rttime_restart(context_, timer,
                                pa_rtclock_now() + PulseSoundSystem::kReadyTimeoutMs * PA_USEC_PER_MSEC);
      result = CreateStream(format, name, connect);
    }
    pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    return result;
  }

  SoundResult WaitContext() {
    for (;;) {
      const pa_context_state_t state = pa_context_get_state(context_);
      if (state == PA_CONTEXT_READY) return {};
      if (!PA_CONTEXT_IS_GOOD(state)) return Failure("Cannot connect to the sound server");
      if (timedOut_) {
        return {MMSYSERR_NOTENABLED, "The sound server did not answer within " +
                                         std::to_string(PulseSoundSystem::kReadyTimeoutMs / 1000) +
                                         " seconds"};
      }
      Wait();
    }
  }

  template <typename Connect>
  SoundResult CreateStream(const WAVEFORMATEX& format, const char* name, Connect connect) {
    pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, format.nSamplesPerSec, static_cast<std::uint8_t>(format.nChannels)};
    if (!pa_sample_spec_valid(&sampleFormat)) return {WAVERR_BADFORMAT, "The sound server cannot take this format"};
    stream_ = pa_stream_new(context_, name, &sampleFormat, nullptr);
    if (stream_ == nullptr) return Failure(std::string("Cannot create the ") + kind_ + " stream");
    pa_stream_set_state_callback(stream_, &PulseStream::OnStreamState, this);
    if (connect(stream_) < 0) return Failure(std::string("Cannot connect the ") + kind_ + " stream");
    for (;;) {
      const pa_stream_state_t state = pa_stream_get_state(stream_);
      if (state == PA_STREAM_READY) return {};
      if (!PA_STREAM_IS_GOOD(state)) return Failure(std::string("The sound server refused the ") + kind_ + " stream");
      if (timedOut_) {
        // PipeWire leaves a stream pending for good when its session manager is gone.
        return {MMSYSERR_NOTENABLED,
                std::string("The sound server did not make the ") + kind_ + " stream ready within " +
                    std::to_string(PulseSoundSystem::kReadyTimeoutMs / 1000) +
                    " seconds (is its session manager running?)"};
      }
      Wait();
    }
  }

  // Loop thread, lock held. Once an open has succeeded, the first failure of
  // the connection or of the stream is reported, once; our own close detaches
  // the callbacks first, so it reports nothing. No allocation, no wait.
  void CheckLost() {
    if (!open_ || lost_) return;
    const bool contextGood = context_ != nullptr && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_));
    const bool streamGood = stream_ != nullptr && PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
    if (contextGood && streamGood) return;
    lost_ = true;
    const char* why = pa_strerror(context_ != nullptr ? pa_context_errno(context_) : PA_ERR_UNKNOWN);
    if (!contextGood) {
      std::snprintf(lossText_, sizeof lossText_, "The sound server went away: %s", why);
    } else {
      std::snprintf(lossText_, sizeof lossText_, "The sound server ended the %s stream: %s", kind_, why);
    }
    ReportLost(lossText_);
  }

  static void OnContextState(pa_context*, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    LoopCallbackScope scope(stream->loop_);
    pa_threaded_mainloop_signal(stream->loop_, 0);
    stream->CheckLost();
  }
  static void OnStreamState(pa_stream*, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    LoopCallbackScope scope(stream->loop_);
    pa_threaded_mainloop_signal(stream->loop_, 0);
    stream->CheckLost();
  }
  static void OnTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    LoopCallbackScope scope(stream->loop_);
    stream->timedOut_ = true;
    pa_threaded_mainloop_signal(stream->loop_, 0);
  }

  const char* const kind_;
  bool started_ = false;
  // Mainloop lock:
  bool timedOut_ = false;
  bool open_ = false;       // the open succeeded
  bool lost_ = false;       // the loss has been reported
  char lossText_[192] = {};
};

class PulseCapture : public CaptureStream, public PulseStream {
 public:
  explicit PulseCapture(CaptureTarget* target) : PulseStream("capture"), target_(target) {}
  ~PulseCapture() override { Close(); }

  SoundResult Open(const WAVEFORMATEX& format) {
    return PulseStream::Open(format, "Marnivo capture", [this](pa_stream* s) {
      pa_stream_set_read_callback(s, &PulseCapture::OnRead, this);
      pa_buffer_attr attr{kDefault, kDefault, kDefault, kDefault, 4096};
      return pa_stream_connect_record(
          s, nullptr, &attr,
          static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED));
    });
  }

  SoundResult Start() override { return Cork(false); }
  SoundResult Stop() override { return Cork(true); }

 private:
  SoundResult Cork(bool cork) {
    Lock();
    SoundResult result;
    if (!Ready()) {
      // A stream whose server has gone can still be stopped: nothing records.
      if (!cork) result = Dead();
    } else {
      if (cork) {
        if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
      }
      if (pa_operation* op = pa_stream_cork(stream_, cork ? 1 : 0, nullptr, nullptr)) {
        pa_operation_unref(op);
      } else {
        result = Failure("The sound server refused to start recording");
      }
    }
    Unlock();
    return result;
  }

  // Loop thread: hands the recorded pieces on (no wait, a short lock only).
  static void OnRead(pa_stream* s, std::size_t, void* self) {
    auto* capture = static_cast<PulseCapture*>(self);
    LoopCallbackScope scope(capture->loop_);
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(s) > 0) {
      if (pa_stream_peek(s, &data, &bytes) < 0 || bytes == 0) return;
      if (data != nullptr) capture->target_->Deliver(data, bytes);  // null: a hole, skipped
      pa_stream_drop(s);
    }
  }

  void ReportLost(const char* text) override { target_->Lost(text); }

  CaptureTarget* const target_;
};

class PulsePlayback : public PlaybackStream, public PulseStream {
 public:
  explicit PulsePlayback(PlaybackSource* source) : PulseStream("playback"), source_(source) {}
  ~PulsePlayback() override {
    Close();
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }

  SoundResult Open(const WAVEFORMATEX& format) {
    frameBytes_ = format.nBlockAlign;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return {MMSYSERR_NOMEM, "Cannot create the playback stream's wake-up"};
    SoundResult result = PulseStream::Open(format, "Marnivo playback", [this](pa_stream* s) {
      pa_stream_set_write_callback(s, &PulsePlayback::OnWrite, this);
      pa_stream_set_underflow_callback(s, &PulsePlayback::OnUnderflow, this);
      // The block size is known from the first header written (Pump sizes
      // the buffering then); until that nothing plays.
      pa_buffer_attr attr{kDefault, kDefault, kDefault, kDefault, kDefault};
      return pa_stream_connect_playback(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
    });
    if (!result.ok()) return result;
    Lock();
    wake_ = pa_threaded_mainloop_get_api(loop_)->io_new(pa_threaded_mainloop_get_api(loop_), wakeFd_,
                                                         PA_IO_EVENT_INPUT, &PulsePlayback::OnWake, this);
    Unlock();
    return result;
  }

  // Capture worker: one eventfd write, no lock.
  void Written() override { Wake(); }
  void Reset() override {
    resetRequested_.store(true, std::memory_order_release);
    Wake();
  }

 private:
  static pa_buffer_attr Attributes(std::uint32_t blockBytes) {
    return pa_buffer_attr{kDefault, 2 * blockBytes, blockBytes, kDefault, kDefault};
  }

  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }

  void BeforeDisconnect() override {
    if (wake_ != nullptr) {
      pa_threaded_mainloop_get_api(loop_)->io_free(wake_);
      wake_ = nullptr;
    }
  }

  // Loop thread, lock held: moves what the server has room for from the
  // header queue into the stream. No allocation, no wait.
  void Pump() {
    if (!Ready()) return;
    if (resetRequested_.exchange(false, std::memory_order_acq_rel)) {
      if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
      needPrefill_ = true;
    }
    const std::size_t block = source_->BlockBytes();
    if (block == 0) return;
    if (block != sizedFor_) {
      pa_buffer_attr attr = Attributes(static_cast<std::uint32_t>(block));
      if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) pa_operation_unref(op);
      sizedFor_ = block;
    }
    std::size_t pending = source_->Pending();
    if (pending > 2 * block) {
      // A backlog: a stall upstream let blocks pile up. Keep one block.
      source_->DropBacklog(block);
      pending = source_->Pending();
    }
    if (pending == 0) return;
    if (needPrefill_) {
      // Silence first, so that two blocks stand between input and output:
      // without it the stream runs dry before every block.
      const std::size_t ahead = pending - (pending < block ? pending : block);
      WriteSilence(ahead < block ? block - ahead : 0);
      needPrefill_ = false;
    }
    std::size_t room = pa_stream_writable_size(stream_);
    if (room == static_cast<std::size_t>(-1)) return;
    room -= room % frameBytes_;
    while (room > 0) {
      void* buffer = nullptr;
      std::size_t size = room;
      if (pa_stream_begin_write(stream_, &buffer, &size) < 0 || buffer == nullptr) return;
      size -= size % frameBytes_;
      std::size_t got = size > 0 ? source_->Take(buffer, size) : 0;
      if (got == 0) {
        pa_stream_cancel_write(stream_);
        return;
      }
      if (got % frameBytes_ != 0) {  // a header of odd length: pad the frame
        const std::size_t pad = frameBytes_ - got % frameBytes_;
        std::memset(static_cast<char*>(buffer) + got, 0, pad);
        got += pad;
      }
      pa_stream_write(stream_, buffer, got, nullptr, 0, PA_SEEK_RELATIVE);
      room -= got < room ? got : room;
      if (got < size) return;
    }
  }

  void WriteSilence(std::size_t bytes) {
    bytes -= bytes % frameBytes_;
    while (bytes > 0) {
      void* buffer = nullptr;
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream_, &buffer, &size) < 0 || buffer == nullptr || size == 0) return;
      size -= size % frameBytes_;
      if (size == 0) {
        pa_stream_cancel_write(stream_);
        return;
      }
      std::memset(buffer, 0, size);
      pa_stream_write(stream_, buffer, size, nullptr, 0, PA_SEEK_RELATIVE);
      bytes -= size;
    }
  }

  static void OnWrite(pa_stream*, std::size_t, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->Pump();
  }
  static void OnUnderflow(pa_stream*, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->needPrefill_ = true;
  }
  static void OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
    playback->Pump();
  }

  void ReportLost(const char* text) override { source_->Lost(text); }

  PlaybackSource* const source_;
  int wakeFd_ = -1;
  std::size_t frameBytes_ = 4;
  std::atomic<bool> resetRequested_{false};
  // Mainloop lock:
  pa_io_event* wake_ = nullptr;
  std::size_t sizedFor_ = 0;
  bool needPrefill_ = true;
};

}  // namespace

SoundResult PulseSoundSystem::OpenCapture(const WAVEFORMATEX& format, CaptureTarget* target,
                                          std::unique_ptr<CaptureStream>* stream) {
  auto capture = std::make_unique<PulseCapture>(target);
  SoundResult result = capture->Open(format);
  if (result.ok()) *stream = std::move(capture);
  return result;
}

SoundResult PulseSoundSystem::OpenPlayback(const WAVEFORMATEX& format, PlaybackSource* source,
                                           std::unique_ptr<PlaybackStream>* stream) {
  auto playback = std::make_unique<PulsePlayback>(source);
  SoundResult result = playback->Open(format);
  if (result.ok()) *stream = std::move(playback);
  return result;
}

}  // namespace platform
