#include "platform/wave/stream_loss.h"

#include <cstring>
#include <mutex>

namespace platform {
namespace {

constexpr std::size_t kTextSize = 256;

struct LossRecord {
  std::mutex mutex;  // guards text
  char text[kTextSize] = {};
};

// Constant-initialized, so that no thread creates it, and never torn down: a
// sound server's thread may report at any time, even while the process ends.
constinit LossRecord Loss;

}  // namespace

void RecordStreamLoss(const char* reason) {
  const char* source = reason != nullptr ? reason : "";
  const std::size_t n = std::strlen(source);
  const std::size_t copied = n < kTextSize - 1 ? n : kTextSize - 1;
  std::lock_guard lock(Loss.mutex);
  std::memcpy(Loss.text, source, copied);
  Loss.text[copied] = '\0';
}

void CopyStreamLossReason(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;
  std::lock_guard lock(Loss.mutex);
  const std::size_t n = std::strlen(Loss.text);
  const std::size_t copied = n < size - 1 ? n : size - 1;
  std::memcpy(text, Loss.text, copied);
  text[copied] = '\0';
}

}  // namespace platform
