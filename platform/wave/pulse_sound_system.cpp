#include "platform/wave/pulse_sound_system.h"

#include "platform/wave/loop_lock_seen.h"
#include "platform/wave/playback_pacer.h"
#include "platform/wave/wave_counters.h"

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
    // One deadline for the whole open: the connection and the stream share it.
    const pa_usec_t deadline = pa_rtclock_now() + PulseSoundSystem::kReadyTimeoutMs * PA_USEC_PER_MSEC;
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return {MMSYSERR_NOMEM, "Cannot create the sound client's main loop"};
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "Marnivo");
    if (context_ == nullptr) return {MMSYSERR_NOMEM, "Cannot create the sound client's context"};
    pa_context_set_state_callback(context_, &PulseStream::OnContextState, this);
    if (pa_threaded_mainloop_start(loop_) < 0) return {MMSYSERR_ERROR, "Cannot start the sound client's thread"};
    started_ = true;

    Lock();
    SoundResult result = OpenLocked(format, name, connect, deadline);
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
      pa_stream_set_latency_update_callback(stream_, nullptr, nullptr);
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

  static void OnStreamState(pa_stream*, void* self) {
    auto* stream = static_cast<PulseStream*>(self);
    LoopCallbackScope scope(stream->loop_);
    pa_threaded_mainloop_signal(stream->loop_, 0);
    stream->CheckLost();
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;

 private:
  // `deadline` (pa_rtclock_now's clock) bounds the connection and the stream
  // together: a server that does not answer costs kReadyTimeoutMs, not twice.
  template <typename Connect>
  SoundResult OpenLocked(const WAVEFORMATEX& format, const char* name, Connect connect, pa_usec_t deadline) {
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      return Failure("Cannot connect to the sound server");
    }
    pa_time_event* timer = pa_context_rttime_new(context_, deadline, &PulseStream::OnTimeout, this);
    if (timer == nullptr) return {MMSYSERR_NOMEM, "Cannot create the sound client's timer"};
    SoundResult result = WaitContext();
    if (result.ok()) result = CreateStream(format, name, connect);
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
    nominalRate_ = format.nSamplesPerSec;
    streamRate_ = format.nSamplesPerSec;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return {MMSYSERR_NOMEM, "Cannot create the playback stream's wake-up"};
    spec_ = pa_sample_spec{PA_SAMPLE_S16LE, format.nSamplesPerSec, static_cast<std::uint8_t>(format.nChannels)};
    SoundResult result = PulseStream::Open(format, "Marnivo playback", [this](pa_stream* s) {
      // The block size is known from the first header written (Pump sizes
      // the buffering then); until that nothing plays.
      pacer_.Restart(nominalRate_, frameBytes_);
      markPending_ = true;
      return Connect(s, 0);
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
    CancelTiming();
    if (wake_ != nullptr) {
      pa_threaded_mainloop_get_api(loop_)->io_free(wake_);
      wake_ = nullptr;
    }
    EndDraining();
  }

  // Lock held. Sets the callbacks of a new stream and connects it. Without
  // PA_STREAM_VARIABLE_RATE the server takes our samples bit for bit (even a
  // resampler at the same rate would touch them), so a stream gets it only
  // once the pacer first steers the rate.
  int Connect(pa_stream* s, int extraFlags) {
    pa_stream_set_write_callback(s, &PulsePlayback::OnWrite, this);
    pa_stream_set_underflow_callback(s, &PulsePlayback::OnUnderflow, this);
    pa_stream_set_latency_update_callback(s, &PulsePlayback::OnLatencyUpdate, this);
    pa_buffer_attr attr{kDefault, kDefault, kDefault, kDefault, kDefault};
    if (sizedFor_ != 0) attr = Attributes(static_cast<std::uint32_t>(sizedFor_));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                                      extraFlags);
    return pa_stream_connect_playback(s, nullptr, &attr, flags, nullptr, nullptr);
  }

  // Loop thread, lock held: the pacer wants another rate than the nominal one
  // for the first time. A second stream, with a variable rate, is connected
  // corked and filled from our queue while the first plays out what it holds
  // (drain); then the second is uncorked, so the sound goes on without a gap.
  void BeginVariableRate() {
    pa_stream* next = pa_stream_new(context_, "Marnivo playback", &spec_, nullptr);
    if (next == nullptr) {
      variableRate_ = Steering::kRefused;
      return;
    }
    pa_stream_set_state_callback(next, &PulseStream::OnStreamState, static_cast<PulseStream*>(this));
    if (Connect(next, PA_STREAM_VARIABLE_RATE | PA_STREAM_START_CORKED) < 0) {
      pa_stream_set_state_callback(next, nullptr, nullptr);
      pa_stream_unref(next);
      variableRate_ = Steering::kRefused;
      return;
    }
    CountVariableRateStream();
    CancelTiming();  // a report of the first stream says nothing of the second
    draining_ = stream_;
    pa_stream_set_state_callback(draining_, nullptr, nullptr);
    pa_stream_set_write_callback(draining_, nullptr, nullptr);
    // The first stream's underflow: the server has taken its last sample
    // (its drain completes only once that has played, a sink's latency on).
    pa_stream_set_underflow_callback(draining_, &PulsePlayback::OnDrainingUnderflow, this);
    pa_stream_set_latency_update_callback(draining_, nullptr, nullptr);
    firstTaken_ = false;
    if (pa_operation* op = pa_stream_drain(draining_, &PulsePlayback::OnDrained, this)) {
      pa_operation_unref(op);
    } else {
      EndDraining();
    }
    stream_ = next;
    readMark_ = 0;  // the second stream is read from its own start
    markPending_ = false;
    variableRate_ = Steering::kSwitching;
  }

  // Lock held: how long what `stream` holds still plays, from its last
  // timing report (what waits in it and the sink's latency, less what has
  // played since the report). 0 without a usable report.
  pa_usec_t Remaining(pa_stream* stream) const {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    if (timing == nullptr || timing->write_index_corrupt || timing->read_index_corrupt) return 0;
    const double usecPerByte =
        static_cast<double>(PA_USEC_PER_SEC) / (static_cast<double>(nominalRate_) * static_cast<double>(frameBytes_));
    double usec = static_cast<double>(timing->write_index - timing->read_index) * usecPerByte +
                  static_cast<double>(timing->sink_usec);
    if (timing->playing != 0) usec -= static_cast<double>(pa_timeval_age(&timing->timestamp));
    return usec > 0 ? static_cast<pa_usec_t>(usec) : 0;
  }

  // Lock held: the second stream started less than kSwitchSettleUsec ago.
  // Its first timing reports are not steady yet (on PipeWire they made the
  // pacer cut a few frames right after the switch), so nothing is dropped,
  // measured or steered on them; a dry server is still filled.
  bool SwitchSettling() const {
    return variableRate_ == Steering::kOn && pa_rtclock_now() < switchedAt_ + kSwitchSettleUsec;
  }

  // Lock held: the first stream has played out (or is given up).
  void EndDraining() {
    if (handover_ != nullptr) {
      pa_threaded_mainloop_get_api(loop_)->time_free(handover_);
      handover_ = nullptr;
    }
    if (draining_ == nullptr) return;
    pa_stream_disconnect(draining_);
    pa_stream_unref(draining_);
    draining_ = nullptr;
  }

  // Lock held: once the first stream is gone and the second is ready, the
  // second plays, at the rate the pacer asks.
  void FinishSwitch() {
    if (variableRate_ != Steering::kSwitching || (draining_ != nullptr && !firstTaken_) || !Ready()) return;
    if (pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(op);
    switchedAt_ = pa_rtclock_now();
    variableRate_ = Steering::kOn;
    streamRate_ = nominalRate_;
  }

  // Loop thread, lock held: when new blocks have come, asks the server for
  // its timing and paces what is buffered once the answer is in (Paced);
  // otherwise moves what the server has room for from the header queue into
  // the stream. No allocation of ours, no wait.
  void Pump() {
    if (!Ready()) return;
    FinishSwitch();
    if (resetRequested_.exchange(false, std::memory_order_acq_rel)) {
      // A report asked before the flush would describe the old contents.
      CancelTiming();
      if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
      EndDraining();  // nothing from before the reset plays on
      serverDry_ = true;
      fresh_ = true;
      markPending_ = true;
      queuedAfterPump_ = 0;
    }
    const std::size_t block = source_->BlockBytes();
    if (block == 0) return;
    if (block != sizedFor_) {
      pa_buffer_attr attr = Attributes(static_cast<std::uint32_t>(block));
      if (pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, nullptr, nullptr)) pa_operation_unref(op);
      sizedFor_ = block;
    }
    // New blocks wait in the queue for the report that paces them (the
    // server still holds more than a block then).
    if (timing_ != nullptr) return;
    // While the streams change over, the second fills as far as it takes and
    // nothing is paced.
    if (source_->Pending() > queuedAfterPump_ && variableRate_ != Steering::kSwitching) {
      timing_ = pa_stream_update_timing_info(stream_, &PulsePlayback::OnTiming, this);
      if (timing_ != nullptr) return;
      Pace(block, source_->Pending());  // no report to be had: the last one
    }
    Deliver();
  }

  // Lock held: moves what the server has room for and notes what is left.
  void Deliver() {
    if (source_->Pending() > 0) MoveToServer();
    queuedAfterPump_ = source_->Pending();
  }

  // Lock held: the report for new blocks has come (from the server now, so
  // it tells what the server did after a stall). Paces, then moves.
  void Paced(pa_stream* s, bool valid) {
    if (timing_ != nullptr) {
      pa_operation_unref(timing_);
      timing_ = nullptr;
    }
    if (s != stream_ || !Ready()) return;
    const std::size_t block = source_->BlockBytes();
    const std::size_t pending = source_->Pending();
    if (valid && block != 0 && pending > queuedAfterPump_ && variableRate_ != Steering::kSwitching) {
      Pace(block, pending);
    }
    Deliver();
  }

  // Lock held: a report asked for is no longer wanted (the stream changes or
  // is flushed or closed); its answer runs no callback.
  void CancelTiming() {
    if (timing_ == nullptr) return;
    pa_operation_cancel(timing_);
    pa_operation_unref(timing_);
    timing_ = nullptr;
  }

  // What the server holds ahead of a sample written now, in bytes: what waits
  // in the stream plus the sink's own latency, from the last timing report,
  // less what has been played since. The sink's latency counts only once the
  // server has read from the stream since it was opened or flushed: before,
  // it is what the sink ran ahead while it had nothing of ours (an idle null
  // sink by up to a second), and the sink takes that back when our sound
  // comes (a rewind), so it says nothing of when our sound plays. `steady`:
  // the report may throw sound away and be measured: it is recent (one from
  // before a stall says nothing of what the server played when it woke up,
  // maybe a stall's worth at once), and the server has begun to read the
  // stream (until then a sink may not take it for a while and then take it
  // all at once). False while no report is usable.
  bool ServerHeld(std::size_t* held, bool* steady) {
    const pa_timing_info* timing = pa_stream_get_timing_info(stream_);
    if (timing == nullptr || timing->write_index_corrupt || timing->read_index_corrupt) return false;
    if (markPending_) {
      readMark_ = timing->write_index;
      markPending_ = false;
    }
    *steady = pa_timeval_age(&timing->timestamp) < kFreshTimingUsec && timing->read_index > readMark_;
    const double bytesPerUsec =
        static_cast<double>(nominalRate_) * static_cast<double>(frameBytes_) / static_cast<double>(PA_USEC_PER_SEC);
    double bytes = static_cast<double>(timing->write_index - timing->read_index);
    if (timing->read_index > readMark_) bytes += static_cast<double>(timing->sink_usec) * bytesPerUsec;
    if (timing->playing != 0) bytes -= static_cast<double>(pa_timeval_age(&timing->timestamp)) * bytesPerUsec;
    const auto whole = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    *held = whole - whole % frameBytes_;
    return true;
  }

  // New blocks have come: silence after the server ran dry, the backlog
  // beyond the target thrown away (its headers told as lost), the rate steered.
  void Pace(std::size_t block, std::size_t pending) {
    std::size_t held = 0;
    bool steady = false;
    if (!ServerHeld(&held, &steady) && !serverDry_) return;
    // Only a steady report may throw sound away; the others wait for the
    // next report (RecheckBacklog).
    const PlaybackPacer::Step step = pacer_.OnArrival(held + pending, pending, block, serverDry_,
                                                      steady && !SwitchSettling(),
                                                      static_cast<double>(pa_rtclock_now()) / 1e6);
    fresh_ = false;
    if (step.drop > 0) source_->Skip(step.drop);
    if (step.silence > 0) WriteSilence(step.silence);
    serverDry_ = false;
    if (step.rate == 0 || step.rate == streamRate_) return;
    if (variableRate_ == Steering::kOff) {
      BeginVariableRate();
    } else if (variableRate_ == Steering::kOn) {
      if (pa_operation* op = pa_stream_update_sample_rate(stream_, step.rate, nullptr, nullptr)) {
        pa_operation_unref(op);
        streamRate_ = step.rate;
        CountPlaybackRate(step.rate);
      }
    }
  }

  void MoveToServer() {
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

  // The server's timing was refreshed: a backlog that is beyond the target
  // even now goes at once (after a stall the first report can come late).
  void RecheckBacklog() {
    if (!Ready()) return;
    const std::size_t block = source_->BlockBytes();
    std::size_t held = 0;
    bool steady = false;
    // A report asked for new blocks is paced when it comes (Paced).
    if (block == 0 || fresh_ || timing_ != nullptr || variableRate_ == Steering::kSwitching || SwitchSettling() ||
        !ServerHeld(&held, &steady) || !steady) {
      return;
    }
    const std::size_t pending = source_->Pending();
    const std::size_t drop = pacer_.Excess(held + pending, pending, block);
    if (drop > 0) {
      source_->Skip(drop);
      queuedAfterPump_ = source_->Pending();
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
      CountPlaybackSilence(size);
      bytes -= size;
    }
  }

  static void OnWrite(pa_stream*, std::size_t, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->Pump();
  }
  static void OnTiming(pa_stream* s, int success, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->Paced(s, success != 0);
  }
  static void OnUnderflow(pa_stream*, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->serverDry_ = true;
    CountPlaybackUnderflow();
  }
  // The first stream ran out in the server: what it still holds plays out
  // (the sink's own latency, and what the report had not yet seen taken),
  // and the second starts when that has played, so that its first sample
  // follows the first stream's last one without a gap and without mixing
  // with it.
  static void OnDrainingUnderflow(pa_stream*, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    if (playback->draining_ == nullptr || playback->handover_ != nullptr || playback->firstTaken_) return;
    const pa_usec_t remaining = playback->Remaining(playback->draining_);
    playback->handover_ = pa_context_rttime_new(playback->context_, pa_rtclock_now() + remaining,
                                                &PulsePlayback::OnHandover, playback);
    if (playback->handover_ == nullptr) {
      playback->firstTaken_ = true;  // no timer: the second starts at once
      playback->FinishSwitch();
    }
  }
  static void OnHandover(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    api->time_free(event);
    playback->handover_ = nullptr;
    playback->firstTaken_ = true;
    playback->FinishSwitch();
  }
  static void OnDrained(pa_stream*, int, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->EndDraining();
    playback->FinishSwitch();
  }
  static void OnLatencyUpdate(pa_stream*, void* self) {
    auto* playback = static_cast<PulsePlayback*>(self);
    LoopCallbackScope scope(playback->loop_);
    playback->RecheckBacklog();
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
  bool serverDry_ = true;            // no sound in the server (fresh, reset, or an underflow)
  bool fresh_ = true;                // nothing written since the open or the last reset
  // The stream's write index at the first report after the open or the last
  // reset (taken then, while markPending_): reads beyond it are of our sound.
  std::int64_t readMark_ = 0;
  bool markPending_ = true;
  std::size_t queuedAfterPump_ = 0;  // what the last Pump left queued: more means new blocks
  std::uint32_t nominalRate_ = 44100;
  static constexpr pa_usec_t kFreshTimingUsec = 150 * PA_USEC_PER_MSEC;  // each arrival asks for one
  std::uint32_t streamRate_ = 44100;  // the rate last asked of the server
  PlaybackPacer pacer_;
  pa_sample_spec spec_{};
  // Rate steering: off until first wanted; switching while a variable-rate
  // stream takes over; on; refused when the server would not give one.
  enum class Steering { kOff, kSwitching, kOn, kRefused };
  Steering variableRate_ = Steering::kOff;
  pa_stream* draining_ = nullptr;    // the first stream, playing out
  bool firstTaken_ = false;          // the first stream has played out: the second may start
  pa_time_event* handover_ = nullptr;  // when the first stream's last sample plays
  pa_usec_t switchedAt_ = 0;           // when the second stream started
  static constexpr pa_usec_t kSwitchSettleUsec = 2 * PA_USEC_PER_SEC;
  pa_operation* timing_ = nullptr;   // the timing report asked for new blocks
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
