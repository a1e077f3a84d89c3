// The routing switch (--route): while Marnivo runs, the desktop's sound goes
// through it.
//
// Start, through libpulse: creates the null sink "Marnivo Equalizer"
// (sink marnivo_equalizer; one a previous run left behind is reused),
// remembers the default sink, makes the equalizer sink the default and moves
// the application streams playing on the remembered sink into it. Marnivo's
// own streams then record the equalizer sink's monitor and play to the
// remembered sink: the client-side default devices (PULSE_SOURCE, PULSE_SINK,
// by index) are set in this process, which libpulse honours for streams
// connected without a device. Marnivo's streams never play into the
// equalizer sink, and stay where they are when the default sink changes.
//
// Stop: puts the remembered sink back as the default (unless the user chose
// another one meanwhile), moves the streams on the equalizer sink back to it
// and unloads the equalizer sink.
//
// Threads: the main thread, before the Qt application and every sound
// stream exist (Start), and after they are gone (Stop): Start changes the
// process's environment. Both block on the sound server for a few seconds at
// most; they allocate and start no thread.
#pragma once

#include <string>

namespace desktop {

constexpr const char* kEqualizerSinkName = "marnivo_equalizer";
constexpr const char* kEqualizerSinkDescription = "Marnivo Equalizer";

class SoundRouting {
 public:
  SoundRouting() = default;
  ~SoundRouting() { Stop(); }
  SoundRouting(const SoundRouting&) = delete;
  SoundRouting& operator=(const SoundRouting&) = delete;

  // Returns 1 when routed. Returns 0 with the sound system's text in *error
  // when a step was refused; what the earlier steps changed is undone.
  int Start(std::string* error);
  // Undoes Start; nothing when Start did not succeed. Problems are written to
  // stderr (the program is ending).
  void Stop();

  bool Active() const { return active_; }
  // The sink Marnivo plays to (the remembered default).
  const std::string& OutputSink() const { return outputSink_; }

 private:
  bool active_ = false;
  std::string previousDefault_;
  std::string outputSink_;
};

}  // namespace desktop
