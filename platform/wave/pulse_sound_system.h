// The program's sound system: PulseAudio (or PipeWire's pipewire-pulse)
// through libpulse's asynchronous API on a pa_threaded_mainloop.
//
// Each open stream has its own connection and mainloop thread: capture records
// the default source ("Marnivo capture"), playback plays to the default sink
// ("Marnivo playback"). Connections use PA_CONTEXT_NOAUTOSPAWN: no server is
// ever started on our behalf. An open waits for the server at most
// kReadyTimeoutMs in all, for the connection and the stream together; a
// refusal carries pa_strerror's text. When the connection or the stream fails
// after the open (the server went away), the stream's target/source is told
// once, from the loop thread, with pa_strerror's text ("The sound server went
// away: Connection terminated").
//
// Buffering, for a block of B bytes (the length of the headers written):
//   record:   fragsize 4096 bytes, so recorded data arrives in small pieces and
//             a header is returned as soon as it is full;
//   playback: tlength 2 B with PA_STREAM_ADJUST_LATENCY, prebuf B, minreq and
//             maxlength left to the server. Samples are pulled from the header
//             queue only as far as the server asks (pa_stream_writable_size),
//             so the rest waits in our queue where it can be dropped. Each
//             time new blocks come, what is buffered (the server's own
//             latency report, pa_stream_get_latency with timing updates, plus
//             our queue) is paced against two blocks (PlaybackPacer): silence
//             only when the server ran dry, a backlog beyond the target thrown
//             away (the headers are returned marked WHDR_DROPPED, so the
//             device tells the loss), and the stream's rate steered
//             (PA_STREAM_VARIABLE_RATE, pa_stream_update_sample_rate) when the
//             latency leaves its dead band, so that drifting clocks do not
//             make it creep while agreeing ones are never resampled. The
//             first steering connects a second stream with the variable rate
//             (corked); the first plays out, and the second is uncorked when
//             the first one's last sample plays (its underflow plus what its
//             last timing report says it still holds), which leaves a gap of
//             about a millisecond on PulseAudio. The wave counters
//             (wave_counters.h) count silence, drops, the switch and the rates.
// libpulse's headers stay in the .cpp: nothing above platform/ sees them.
#pragma once

#include "platform/wave/sound_system.h"

namespace platform {

class PulseSoundSystem : public SoundSystem {
 public:
  static constexpr int kReadyTimeoutMs = 5000;

  SoundResult OpenCapture(const WAVEFORMATEX& format, CaptureTarget* target,
                          std::unique_ptr<CaptureStream>* stream) override;
  SoundResult OpenPlayback(const WAVEFORMATEX& format, PlaybackSource* source,
                           std::unique_ptr<PlaybackStream>* stream) override;
};

}  // namespace platform
