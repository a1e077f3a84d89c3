#include "desktop/sound_routing.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "desktop/pulse_session.h"

namespace desktop {
namespace {

constexpr uint32_t kNoModule = static_cast<uint32_t>(-1);
// Marnivo's own streams carry the application name of its sound contexts.
constexpr const char* kOwnApplication = "Marnivo";

const PulseSession::Sink* FindSink(const std::vector<PulseSession::Sink>& sinks, const std::string& name) {
  for (const auto& sink : sinks) {
    if (sink.name == name) return &sink;
  }
  return nullptr;
}

// A sink made by load-module appears a moment later on PipeWire.
bool WaitForSink(PulseSession& session, const std::string& name, PulseSession::Sink* found) {
  std::vector<PulseSession::Sink> sinks;
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!session.Sinks(&sinks)) return false;
    if (const auto* sink = FindSink(sinks, name)) {
      *found = *sink;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Moves every stream on sink `from` (other than Marnivo's own) to `to`.
// A stream that cannot move stays where it is.
void MoveStreams(PulseSession& session, uint32_t from, const std::string& to) {
  std::vector<PulseSession::SinkInput> inputs;
  if (!session.SinkInputs(&inputs)) return;
  for (const auto& input : inputs) {
    if (input.sink == from && input.application != kOwnApplication) session.MoveSinkInput(input.index, to);
  }
}

std::string Refusal(const char* step, const std::string& why) {
  return std::string("Marnivo cannot route the desktop's sound through it (--route): ") + step + ": " + why +
         ". Your sound settings were left as they were.";
}

}  // namespace

int SoundRouting::Start(std::string* error) {
  if (active_) return 1;
  PulseSession session;
  if (!session.Connect()) {
    *error = Refusal("no sound server answers", session.Error());
    return 0;
  }
  std::string defaultSink;
  std::vector<PulseSession::Sink> sinks;
  if (!session.DefaultSink(&defaultSink) || !session.Sinks(&sinks)) {
    *error = Refusal("the sound server does not list its outputs", session.Error());
    return 0;
  }

  // The sink to play to: the default, or, when a run that ended abruptly left
  // the equalizer sink as the default, the first other sink.
  std::string output = defaultSink;
  if (output == kEqualizerSinkName || !FindSink(sinks, output)) {
    output.clear();
    for (const auto& sink : sinks) {
      if (sink.name != kEqualizerSinkName) {
        output = sink.name;
        break;
      }
    }
  }
  if (output.empty()) {
    *error = Refusal("there is no sound output to play to", "no sink");
    return 0;
  }
  const uint32_t outputIndex = FindSink(sinks, output)->index;

  PulseSession::Sink equalizer;
  bool created = false;
  if (const auto* left = FindSink(sinks, kEqualizerSinkName)) {
    equalizer = *left;
  } else {
    const std::string arguments = std::string("sink_name=") + kEqualizerSinkName +
                                  " format=s16le rate=44100 channels=2 sink_properties='device.description=\"" +
                                  kEqualizerSinkDescription + "\"'";
    uint32_t module = kNoModule;
    if (!session.LoadModule("module-null-sink", arguments, &module)) {
      *error = Refusal("the sink \"Marnivo Equalizer\" cannot be created", session.Error());
      return 0;
    }
    created = true;
    if (!WaitForSink(session, kEqualizerSinkName, &equalizer)) {
      *error = Refusal("the sink \"Marnivo Equalizer\" did not appear",
                       session.Error().empty() ? "timeout" : session.Error());
      session.UnloadModule(module);
      return 0;
    }
  }

  if (!session.SetDefaultSink(kEqualizerSinkName)) {
    *error = Refusal("the sink \"Marnivo Equalizer\" cannot be made the default", session.Error());
    if (created && equalizer.module != kNoModule) session.UnloadModule(equalizer.module);
    return 0;
  }
  MoveStreams(session, outputIndex, kEqualizerSinkName);

  // Marnivo's streams are connected without a device: these are theirs, by
  // index. pipewire-pulse lets a stream opened by the name of the default
  // sink's monitor follow the default sink; by index it stays, so a default
  // that the user changes meanwhile never makes Marnivo record what it plays.
  ::setenv("PULSE_SOURCE", std::to_string(equalizer.monitor).c_str(), 1);
  ::setenv("PULSE_SINK", std::to_string(outputIndex).c_str(), 1);
  previousDefault_ = defaultSink == kEqualizerSinkName ? output : defaultSink;
  outputSink_ = output;
  active_ = true;
  return 1;
}

void SoundRouting::Stop() {
  if (!active_) return;
  active_ = false;
  ::unsetenv("PULSE_SOURCE");
  ::unsetenv("PULSE_SINK");
  PulseSession session;
  if (!session.Connect()) {
    std::fprintf(stderr, "marnivo: cannot undo the routing, no sound server answers: %s\n",
                 session.Error().c_str());
    return;
  }
  std::string defaultSink;
  if (session.DefaultSink(&defaultSink) && defaultSink == kEqualizerSinkName &&
      !session.SetDefaultSink(previousDefault_)) {
    std::fprintf(stderr, "marnivo: cannot make %s the default sink again: %s\n", previousDefault_.c_str(),
                 session.Error().c_str());
  }
  std::vector<PulseSession::Sink> sinks;
  if (!session.Sinks(&sinks)) return;
  const auto* equalizer = FindSink(sinks, kEqualizerSinkName);
  if (!equalizer) return;
  if (FindSink(sinks, outputSink_)) MoveStreams(session, equalizer->index, outputSink_);
  if (equalizer->module != kNoModule && !session.UnloadModule(equalizer->module)) {
    std::fprintf(stderr, "marnivo: cannot remove the sink \"Marnivo Equalizer\": %s\n", session.Error().c_str());
  }
}

}  // namespace desktop
