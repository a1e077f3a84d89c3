// Tells ThreadSanitizer where our code holds a libpulse mainloop lock.
//
// libpulse is not instrumented and the calls it makes are ignored by the tool
// (tests/tsan.supp), so the mainloop's own mutex is invisible to it. The pulse
// backend marks each place where it takes or leaves that lock (its own lock
// and unlock calls, the wait that drops and retakes it, and the entry and exit
// of every callback that the loop thread runs with it held), so that the tool
// orders our accesses under the lock and reports every other race in our
// code. Outside a ThreadSanitizer build these are empty.
#pragma once

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform {

inline void LoopLockTaken([[maybe_unused]] void* loop) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(loop);
#endif
}

inline void LoopLockLeft([[maybe_unused]] void* loop) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(loop);
#endif
}

// A loop-thread callback's stretch under the lock.
class LoopCallbackScope {
 public:
  explicit LoopCallbackScope(void* loop) : loop_(loop) { LoopLockTaken(loop_); }
  ~LoopCallbackScope() { LoopLockLeft(loop_); }
  LoopCallbackScope(const LoopCallbackScope&) = delete;
  LoopCallbackScope& operator=(const LoopCallbackScope&) = delete;

 private:
  void* loop_;
};

}  // namespace platform
