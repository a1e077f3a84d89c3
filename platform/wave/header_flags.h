// Whole-word access to WAVEHDR::dwFlags for the wave layer.
//
// The flags are shared between threads without a lock (wave.h): the capture
// worker tests WHDR_PREPARED, the playback worker clears it, the sound
// server's thread sets WHDR_DONE. Every access here is one atomic operation on
// the whole word: acquire loads, release read-modify-writes.
#pragma once

#include <atomic>

#include "platform/wave/wave.h"

namespace platform {

inline DWORD LoadFlags(WAVEHDR* header) {
  return std::atomic_ref<DWORD>(header->dwFlags).load(std::memory_order_acquire);
}
// Both return the flags as they were before.
inline DWORD SetFlags(WAVEHDR* header, DWORD bits) {
  return std::atomic_ref<DWORD>(header->dwFlags).fetch_or(bits, std::memory_order_acq_rel);
}
inline DWORD ClearFlags(WAVEHDR* header, DWORD bits) {
  return std::atomic_ref<DWORD>(header->dwFlags).fetch_and(~bits, std::memory_order_acq_rel);
}

}  // namespace platform
