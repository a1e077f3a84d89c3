#include "desktop/pulse_session.h"

#include <pulse/pulseaudio.h>

#include <chrono>

namespace desktop {
namespace {

constexpr auto kAnswerTime = std::chrono::seconds(5);

template <typename F>
bool Iterate(pa_mainloop* loop, F finished) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  while (!finished()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (pa_mainloop_prepare(loop, 100000) < 0 || pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

PulseSession::~PulseSession() {
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_) pa_mainloop_free(loop_);
}

bool PulseSession::Fail(const char* fallback) {
  const int code = context_ ? pa_context_errno(context_) : PA_ERR_UNKNOWN;
  error_ = code != PA_OK ? pa_strerror(code) : fallback;
  return false;
}

bool PulseSession::Connect() {
  loop_ = pa_mainloop_new();
  if (!loop_) return Fail("no memory");
  context_ = pa_context_new(pa_mainloop_get_api(loop_), "Marnivo routing");
  if (!context_) return Fail("no memory");
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return Fail("cannot connect");
  const bool settled = Iterate(loop_, [this] {
    const pa_context_state_t state = pa_context_get_state(context_);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled) {
    error_ = "the sound server did not answer";
    return false;
  }
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) return Fail("connection refused");
  return true;
}

bool PulseSession::Run(pa_operation* operation) {
  if (!operation) return Fail("the request was refused");
  const bool answered = Iterate(loop_, [&] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  if (!answered) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  if (!answered) {
    error_ = "the sound server did not answer";
    return false;
  }
  if (!ok_) return Fail("the request was refused");
  return true;
}

bool PulseSession::DefaultSink(std::string* name) {
  ok_ = false;
  pa_operation* op = pa_context_get_server_info(
      context_,
      [](pa_context*, const pa_server_info* info, void* self) {
        auto* s = static_cast<PulseSession*>(self);
        s->text_ = info && info->default_sink_name ? info->default_sink_name : "";
        s->ok_ = info != nullptr;
      },
      this);
  if (!Run(op)) return false;
  *name = text_;
  return true;
}

bool PulseSession::Sinks(std::vector<Sink>* sinks) {
  sinks->clear();
  sinks_ = sinks;
  ok_ = true;
  pa_operation* op = pa_context_get_sink_info_list(
      context_,
      [](pa_context*, const pa_sink_info* info, int eol, void* self) {
        auto* s = static_cast<PulseSession*>(self);
        if (eol < 0) s->ok_ = false;
        if (eol != 0 || !info) return;
        s->sinks_->push_back({info->index, info->name ? info->name : "", info->owner_module, info->monitor_source});
      },
      this);
  return Run(op);
}

bool PulseSession::SinkInputs(std::vector<SinkInput>* inputs) {
  inputs->clear();
  inputs_ = inputs;
  ok_ = true;
  pa_operation* op = pa_context_get_sink_input_info_list(
      context_,
      [](pa_context*, const pa_sink_input_info* info, int eol, void* self) {
        auto* s = static_cast<PulseSession*>(self);
        if (eol < 0) s->ok_ = false;
        if (eol != 0 || !info) return;
        const char* application = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_NAME);
        s->inputs_->push_back({info->index, info->sink, application ? application : ""});
      },
      this);
  return Run(op);
}

bool PulseSession::LoadModule(const char* name, const std::string& arguments, uint32_t* index) {
  ok_ = false;
  pa_operation* op = pa_context_load_module(
      context_, name, arguments.c_str(),
      [](pa_context*, uint32_t idx, void* self) {
        auto* s = static_cast<PulseSession*>(self);
        s->index_ = idx;
        s->ok_ = idx != PA_INVALID_INDEX;
      },
      this);
  if (!Run(op)) return false;
  *index = index_;
  return true;
}

namespace {
// The answer to a request that only succeeds or fails: into the bool given.
void OnSuccess(pa_context*, int success, void* flag) {
  *static_cast<bool*>(flag) = success != 0;
}
}  // namespace

bool PulseSession::UnloadModule(uint32_t index) {
  ok_ = false;
  return Run(pa_context_unload_module(context_, index, OnSuccess, &ok_));
}

bool PulseSession::SetDefaultSink(const std::string& name) {
  ok_ = false;
  return Run(pa_context_set_default_sink(context_, name.c_str(), OnSuccess, &ok_));
}

bool PulseSession::MoveSinkInput(uint32_t input, const std::string& sink) {
  ok_ = false;
  return Run(pa_context_move_sink_input_by_name(context_, input, sink.c_str(), OnSuccess, &ok_));
}

}  // namespace desktop
