#include "platform/wave/stream_loss.h"

#include <cstring>
#include <mutex>

#include "platform/kernel/ui_thread.h"
#include "platform/window/window.h"

namespace platform {
namespace {

constexpr std::size_t kTextSize = 256;

struct LossState {
  constexpr explicit LossState(void (*show)(void*)) : box{show, this} {}
  std::mutex mutex;               // guards reported and text
  bool reported = false;          // a loss was taken since the last open
  char text[kTextSize] = {};
  PostedUiCall box;               // the kernel guards its own fields
};

void ShowBox(void* context);

// Constant-initialized, so that no thread creates it, and never torn down
// (its members need no destruction): a sound server's thread may report at
// any time, even while the process ends.
constinit LossState Loss(&ShowBox);

// User-interface thread.
void ShowBox(void* context) {
  auto* state = static_cast<LossState*>(context);
  char text[kTextSize];
  {
    std::lock_guard lock(state->mutex);
    std::memcpy(text, state->text, kTextSize);
  }
  MessageBoxA(nullptr, text, "Marnivo: Multimedia IN System Error", MB_ICONWARNING);
}

}  // namespace

void ReportStreamLost(const char* reason) {
  LossState& state = Loss;
  {
    std::lock_guard lock(state.mutex);
    if (state.reported) return;
    state.reported = true;
    const char* source = reason != nullptr ? reason : "";
    const std::size_t n = std::strlen(source);
    const std::size_t copied = n < kTextSize - 1 ? n : kTextSize - 1;
    std::memcpy(state.text, source, copied);
    state.text[copied] = '\0';
  }
  PostUiCall(&state.box);
}

void RearmStreamLoss() {
  LossState& state = Loss;
  std::lock_guard lock(state.mutex);
  state.reported = false;
}

}  // namespace platform
