/*
 * Derives a millisecond tick count from the monotonic steady clock.
 */
#include "platform/kernel/kernel.h"

#include <chrono>

DWORD GetTickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  // Keeps only the low bits, so the count wraps to zero.
  return static_cast<DWORD>(static_cast<std::uint64_t>(ms));
}
