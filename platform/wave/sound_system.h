// The sound-system backend under the wave calls (wave.h).
//
// The wave layer owns the headers, their queues, their flags and the
// notifications; a backend only moves samples. A capture stream pushes the
// bytes it records into its CaptureTarget; a playback stream pulls the bytes it
// plays from its PlaybackSource. Both interfaces are implemented by the wave
// layer and may be called from the backend's own thread, with the backend's own
// lock held: they take only a short lock of the wave layer, post messages and
// never wait for our threads.
//
// Lock order: backend lock -> wave layer lock. The wave layer never calls into
// a backend while holding its own lock.
//
// A stream that the sound system ends while it is open (the server went away,
// or it dropped the stream) is reported once, through Lost on its
// target/source; never during its open or its close by the wave layer.
//
// The process-wide current backend is PulseSoundSystem unless a test installs
// another one with UseSoundSystem. A handle keeps the backend that opened it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/wave/wave.h"

namespace platform {

// A sound-system answer: the result code and, for a refusal, the sound
// system's own reason (it becomes the error text of the code, wave.h).
struct SoundResult {
  MMRESULT code = MMSYSERR_NOERROR;
  std::string reason;
  bool ok() const { return code == MMSYSERR_NOERROR; }
};

// Implemented by the wave layer; called by a capture stream, any thread.
class CaptureTarget {
 public:
  virtual ~CaptureTarget() = default;
  // Recorded bytes (whole frames, the format of the open). They fill the queued
  // headers in order; bytes that find no queued header, or that arrive while
  // recording is stopped, are dropped.
  virtual void Deliver(const void* data, std::size_t bytes) = 0;
  // The sound system ended the open stream; `reason` is the text to show (the
  // sound system's own words), valid during the call only. At most once per
  // stream. No wait, no allocation, a short lock.
  virtual void Lost(const char* reason) = 0;
};

// Implemented by the wave layer; called by a playback stream, any thread.
class PlaybackSource {
 public:
  virtual ~PlaybackSource() = default;
  // Copies up to `bytes` of the written headers' samples, in order, into
  // `destination` and returns how many were copied (0 when nothing waits).
  // Every header whose samples have all been taken is returned (MM_WOM_DONE).
  virtual std::size_t Take(void* destination, std::size_t bytes) = 0;
  // Bytes written and not taken yet.
  virtual std::size_t Pending() = 0;
  // Buffer length of the most recently written header (0 before the first):
  // the block size the backend sizes its buffering by.
  virtual std::size_t BlockBytes() = 0;
  // Throws away up to `bytes` of the oldest written samples unplayed. A header
  // that loses samples is marked WHDR_DROPPED: one cut whole is returned at
  // once (MM_WOM_DONE), one cut in part when the rest has been taken. Returns
  // the bytes thrown away.
  virtual std::size_t Skip(std::size_t bytes) = 0;
  // As CaptureTarget::Lost.
  virtual void Lost(const char* reason) = 0;
};

// An open capture stream. Destroying it closes it: once the destructor has
// returned, the stream no longer calls its target.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  virtual SoundResult Start() = 0;
  virtual SoundResult Stop() = 0;
};

// An open playback stream. Destroying it closes it: once the destructor has
// returned, the stream no longer calls its source.
class PlaybackStream {
 public:
  virtual ~PlaybackStream() = default;
  // Headers were written: the stream should pull soon. Called on the capture
  // worker's block path: must not block, lock for long or allocate.
  virtual void Written() = 0;
  // The wave layer has returned every header (waveOutReset): drop what the
  // server still holds and start again as on a fresh stream. Must not block on
  // the server.
  virtual void Reset() = 0;
};

class SoundSystem {
 public:
  virtual ~SoundSystem() = default;
  // Opens the default source (capture) or sink (playback) for `format`. On
  // success *stream is the open stream; otherwise the result says why. The
  // target/source outlives the stream. Called on the opening thread; may wait
  // for the server (bounded: a stream that does not become ready is refused).
  // A capture and a playback open may run at the same time on two threads
  // (the engine's START waits for both together).
  virtual SoundResult OpenCapture(const WAVEFORMATEX& format, CaptureTarget* target,
                                  std::unique_ptr<CaptureStream>* stream) = 0;
  virtual SoundResult OpenPlayback(const WAVEFORMATEX& format, PlaybackSource* source,
                                   std::unique_ptr<PlaybackStream>* stream) = 0;
  // Told by the wave layer each time it returns a header (just before it posts
  // the message): MM_WIM_DATA or MM_WOM_DONE. Default: nothing. Any thread,
  // possibly with the backend's own lock held (from Deliver/Take).
  virtual void HeaderReturned(UINT /*message*/, const void* /*handle*/, const WAVEHDR* /*header*/) {}
};

// Installs the process-wide backend for the opens that follow; null restores
// the default (a PulseSoundSystem, created on first use). Handles already open
// keep theirs.
void UseSoundSystem(std::shared_ptr<SoundSystem> system);
// The current backend (the default is created here on first use).
std::shared_ptr<SoundSystem> CurrentSoundSystem();

}  // namespace platform
