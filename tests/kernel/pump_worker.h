// Test helper: a thread made by CreateThread that runs a message pump and
// records every message it handles, in order, until GetMessageA returns 0.
// Messages of kind kCallUi make it call the user-interface thread first.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_end.h"
#include "platform/kernel/ui_thread.h"

namespace kernel_test {

constexpr UINT kNote = WM_USER + 1;    // recorded with its wParam
constexpr UINT kCallUi = WM_USER + 2;  // calls the user-interface thread, then recorded

class PumpWorker {
 public:
  explicit PumpWorker(DWORD flags = CREATE_SUSPENDED) {
    handle_ = CreateThread(nullptr, 0, &PumpWorker::Routine, this, flags, &id_);
  }
  ~PumpWorker() {
    if (handle_) {
      platform::EndSuspendedThread(handle_);
      CloseHandle(handle_);
    }
  }
  PumpWorker(const PumpWorker&) = delete;
  PumpWorker& operator=(const PumpWorker&) = delete;

  HANDLE handle() const { return handle_; }
  DWORD id() const { return id_; }
  BOOL Post(UINT message, WPARAM wParam = 0) { return PostThreadMessageA(id_, message, wParam, 0); }

  // Waits (generous deadline) until `count` messages were handled.
  bool WaitHandled(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return handled_.size() >= count; });
  }
  // Waits until the worker has begun its `count`-th call to the
  // user-interface thread.
  bool WaitCallingUi(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return uiCallsBegun_ >= count; });
  }
  bool WaitEnded() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ended_; });
  }
  std::vector<WPARAM> Handled() {
    std::lock_guard lock(mutex_);
    return handled_;
  }
  bool RoutineRan() {
    std::lock_guard lock(mutex_);
    return ran_;
  }
  DWORD UiCallThread() {
    std::lock_guard lock(mutex_);
    return uiCallThread_;
  }

 private:
  static DWORD Routine(LPVOID self) { return static_cast<PumpWorker*>(self)->Pump(); }

  static void OnUi(void* self) {
    auto* worker = static_cast<PumpWorker*>(self);
    std::lock_guard lock(worker->mutex_);
    worker->uiCallThread_ = GetCurrentThreadId();
  }

  DWORD Pump() {
    {
      std::lock_guard lock(mutex_);
      ran_ = true;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (message.message == kCallUi) {
        {
          std::lock_guard lock(mutex_);
          ++uiCallsBegun_;
        }
        changed_.notify_all();
        platform::CallOnUiThread(&PumpWorker::OnUi, this);
      }
      {
        std::lock_guard lock(mutex_);
        handled_.push_back(message.wParam);
      }
      changed_.notify_all();
    }
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
    return 0;
  }

  HANDLE handle_ = nullptr;
  DWORD id_ = 0;
  std::mutex mutex_;  // guards the five fields below
  std::condition_variable changed_;
  std::vector<WPARAM> handled_;
  bool ran_ = false;
  bool ended_ = false;
  DWORD uiCallThread_ = 0;
  int uiCallsBegun_ = 0;
};

}  // namespace kernel_test
