// A blocking libpulse client for the routing: one context on a private
// pa_mainloop run on the calling thread, each call waiting for its answer
// (five seconds at most). Failures keep the sound system's text.
//
// Threads: one thread at a time; no thread of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct pa_context;
struct pa_mainloop;
struct pa_operation;

namespace desktop {

class PulseSession {
 public:
  PulseSession() = default;
  ~PulseSession();
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  struct Sink {
    uint32_t index = 0;
    std::string name;
    uint32_t module = 0;  // owner module, PA_INVALID_INDEX when none
    uint32_t monitor = 0;  // the index of its monitor source
  };
  struct SinkInput {
    uint32_t index = 0;
    uint32_t sink = 0;
    std::string application;  // application.name of the stream
  };

  // Connects to the server the environment names (never starts one).
  bool Connect();
  bool DefaultSink(std::string* name);
  bool Sinks(std::vector<Sink>* sinks);
  bool SinkInputs(std::vector<SinkInput>* inputs);
  bool LoadModule(const char* name, const std::string& arguments, uint32_t* index);
  bool UnloadModule(uint32_t index);
  bool SetDefaultSink(const std::string& name);
  bool MoveSinkInput(uint32_t input, const std::string& sink);

  // The sound system's text for the last failure.
  const std::string& Error() const { return error_; }

 private:
  bool Run(pa_operation* operation);
  bool Fail(const char* fallback);

  pa_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  bool ok_ = false;  // the answer of the request in flight
  std::string error_;
  std::string text_;
  uint32_t index_ = 0;
  std::vector<Sink>* sinks_ = nullptr;
  std::vector<SinkInput>* inputs_ = nullptr;
};

}  // namespace desktop
