#include "audio/stream_loss_box.h"

#include <cstring>
#include <mutex>

#include "platform/kernel/ui_thread.h"
#include "platform/wave/stream_loss.h"
#include "platform/window/window.h"

namespace {

constexpr std::size_t kTextSize = 256;

struct LossBox {
  constexpr explicit LossBox(void (*show)(void*)) : box{show, this} {}
  std::mutex mutex;               // guards reported and text
  bool reported = false;          // a loss was taken since the last open
  char text[kTextSize] = {};
  platform::PostedUiCall box;     // the kernel guards its own fields
};

void ShowBox(void* context);

// Constant-initialized, so that no thread creates it, and never torn down
// (its members need no destruction).
constinit LossBox Loss(&ShowBox);

// User-interface thread.
void ShowBox(void* context) {
  auto* state = static_cast<LossBox*>(context);
  char text[kTextSize];
  {
    std::lock_guard lock(state->mutex);
    std::memcpy(text, state->text, kTextSize);
  }
  MessageBoxA(nullptr, text, "Marnivo: Multimedia IN System Error", MB_ICONWARNING);
}

}  // namespace

void ReportStreamLoss() {
  {
    std::lock_guard lock(Loss.mutex);
    if (Loss.reported) return;
    Loss.reported = true;
    platform::CopyStreamLossReason(Loss.text, kTextSize);
  }
  platform::PostUiCall(&Loss.box);
}

void RearmStreamLoss() {
  std::lock_guard lock(Loss.mutex);
  Loss.reported = false;
}
