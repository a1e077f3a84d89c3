// A deterministic sound system for tests.
//
// Nothing happens on its own: a test pushes capture samples and then moves
// them into the open capture stream (DeliverCapture), pulls samples from the
// open playback stream (DeliverPlayback), or does both at the stream rate with
// the manual clock (AdvanceFrames / AdvanceMs). Every sample that playback
// took is kept, in order, and every header the wave layer returned is logged,
// in order, with its message and the bytes it carried.
//
// Install it for the opens that follow with
//   auto sound = std::make_shared<platform::ScriptedSoundSystem>();
//   platform::UseSoundSystem(sound);
// and restore the default with platform::UseSoundSystem(nullptr).
//
// Threads: every member may be called from any thread, concurrently with the
// wave calls. Deliveries run on the calling thread: the MM_WIM_DATA and
// MM_WOM_DONE notifications that they cause are posted from there before the
// call returns, so a test that drives the clock from its own thread sees the
// devices react on theirs. The scripted lock is held while the wave layer is
// called (the backend -> wave lock order of sound_system.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wave/sound_system.h"

namespace platform {

class ScriptedSoundSystem : public SoundSystem {
 public:
  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

  // One header returned by the wave layer, in the order of return.
  struct Return {
    UINT message;          // MM_WIM_DATA or MM_WOM_DONE
    const void* handle;    // the HWAVEIN / HWAVEOUT
    const WAVEHDR* header;
    DWORD bytes;           // capture: dwBytesRecorded; playback: dwBufferLength
  };

  ScriptedSoundSystem();
  ~ScriptedSoundSystem() override;

  // One-shot failures: the next such call fails with `result`, and the wave
  // layer's error text for `result` carries `reason`. Each is used once.
  void FailNextCaptureOpen(MMRESULT result, std::string reason);
  void FailNextPlaybackOpen(MMRESULT result, std::string reason);
  void FailNextCaptureStart(MMRESULT result, std::string reason);
  void FailNextCaptureStop(MMRESULT result, std::string reason);

  // The server goes away: each open stream's owner is told once, with
  // `reason`, as a real backend does from its own thread (here: the caller's).
  // The lost streams take part in nothing more: no deliveries, Start refused
  // with MMSYSERR_ERROR and `reason`, Stop succeeds; their close works as
  // always, and later opens succeed. Returns the streams told.
  int LoseServer(const std::string& reason);

  // Capture input: samples (interleaved, both channels counted) wait here until
  // delivered.
  void PushCapture(const std::int16_t* samples, std::size_t count);
  void PushCapture(const std::vector<std::int16_t>& samples);
  std::size_t PendingCapture() const;
  // Moves up to `maxSamples` pushed samples into the open, started capture
  // stream, in one delivery (call it repeatedly for uneven chunks). Returns the
  // samples moved; 0 (and nothing consumed) when no capture stream runs.
  std::size_t DeliverCapture(std::size_t maxSamples = kAll);

  // Pulls up to `maxSamples` samples from the open playback stream into the
  // played record. Returns the samples taken; 0 when none is open or nothing
  // was written.
  std::size_t DeliverPlayback(std::size_t maxSamples = kAll);

  // Throws away up to `maxSamples` written samples unplayed, as a backend
  // does behind a backlog (PlaybackSource::Skip). Returns the samples dropped.
  std::size_t DropPlayback(std::size_t maxSamples);

  // A playback server with a clock of its own, for runs where the clocks of
  // capture and playback differ. From this call on, the playback stream
  // (open now or opened later) is served as the Pulse backend serves it: it
  // holds up to two blocks of what it took, and the manual clock plays them
  // (1 + skew) times as fast as it delivers capture, scaled by the rate that
  // the stream's PlaybackPacer asks (the backend's own pacer: new blocks get
  // silence where the server ran dry, a backlog is dropped, the rate is
  // steered). skew +0.001: playback consumes 0.1 % faster than capture.
  // DeliverPlayback still takes straight from the queue.
  void SetPlaybackClock(double skew);
  // The rate the playback stream's pacer asks now (the format's rate before
  // SetPlaybackClock or while nothing is open).
  std::uint32_t PlaybackRate() const;
  // Frames the served playback stream holds now.
  std::size_t ServerHeldFrames() const;
  // PlaybackStream::Written calls so far (headers written), and playback
  // headers returned (MM_WOM_DONE) so far; any thread, no lock.
  std::uint64_t WrittenCalls() const;
  std::uint64_t PlaybackHeadersReturned() const;

  // Manual clock in frames of the open format. Advancing delivers up to that
  // many frames of pushed capture samples and pulls that many frames of
  // playback (by the playback clock once SetPlaybackClock was called), in
  // that order.
  void AdvanceFrames(std::size_t frames);
  void AdvanceMs(unsigned milliseconds);  // frames = rate * ms / 1000 (44100 when nothing is open)
  std::uint64_t NowFrames() const;

  // Everything playback took, in order (interleaved samples).
  std::vector<std::int16_t> Played() const;
  void ClearPlayed();
  // Every returned header, in order.
  std::vector<Return> Returns() const;
  void ClearReturns();

  // State of the streams.
  bool CaptureOpen() const;
  bool CaptureRunning() const;
  bool PlaybackOpen() const;
  int CaptureOpens() const;        // successful opens so far
  int PlaybackOpens() const;
  int PlaybackResets() const;      // waveOutReset calls that reached the stream
  WAVEFORMATEX LastFormat() const; // format of the last open (zeroed before)

  // SoundSystem.
  SoundResult OpenCapture(const WAVEFORMATEX& format, CaptureTarget* target,
                          std::unique_ptr<CaptureStream>* stream) override;
  SoundResult OpenPlayback(const WAVEFORMATEX& format, PlaybackSource* source,
                           std::unique_ptr<PlaybackStream>* stream) override;
  void HeaderReturned(UINT message, const void* handle, const WAVEHDR* header) override;

 private:
  struct State;
  class Capture;
  class Playback;
  std::shared_ptr<State> state_;
};

}  // namespace platform
