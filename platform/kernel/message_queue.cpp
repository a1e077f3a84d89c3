// Thread message queues: posting, taking (with the safe point at which a
// suspended thread parks), and dispatching.
#include <memory>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_record.h"
#include "platform/kernel/ui_signal.h"
#include "platform/kernel/ui_thread.h"

namespace {

using platform::kernel::ThreadRecord;

void FillQuit(const ThreadRecord& record, MSG* message, bool fromQuitCall) {
  *message = MSG{};
  message->message = WM_QUIT;
  message->wParam = fromQuitCall ? static_cast<WPARAM>(record.quitCode) : 0;
  message->time = GetTickCount();
}

// With record.mutex held: takes what GetMessageA returns next, if anything.
// Order: an end request first, then posted messages in order, then a quit
// from PostQuitMessage once the queue is empty.
bool TakeLocked(ThreadRecord& record, MSG* message, BOOL& result) {
  if (record.endRequested) {
    FillQuit(record, message, false);
    result = 0;
    return true;
  }
  if (!record.queue.empty()) {
    *message = record.queue.front();
    record.queue.pop_front();
    result = message->message == WM_QUIT ? 0 : 1;
    return true;
  }
  if (record.quitPending) {
    record.quitPending = false;
    FillQuit(record, message, true);
    result = 0;
    return true;
  }
  return false;
}

// The user-interface thread serves queued calls and, with the window system
// installed, runs Qt while it waits for a message.
BOOL GetOnUiThread(ThreadRecord& record, MSG* message) {
  for (;;) {
    const auto ticket = platform::kernel::UiSignalTicket();
    platform::ServeUiCalls();
    {
      std::lock_guard lock(record.mutex);
      BOOL result;
      if (TakeLocked(record, message, result)) return result;
    }
    if (const platform::UiThreadHooks* hooks = platform::kernel::InstalledHooks()) hooks->wait();
    else platform::kernel::WaitUiSignal(ticket);
  }
}

BOOL GetOnWorker(ThreadRecord& record, MSG* message) {
  std::unique_lock lock(record.mutex);
  for (;;) {
    if (record.suspendCount > 0 && !record.endRequested) {
      // The safe point: halt here until resumed or ended, taking nothing.
      record.parked = true;
      record.stateChanged.notify_all();
      platform::kernel::SignalUiThread();
      record.wake.wait(lock, [&] { return record.suspendCount == 0 || record.endRequested; });
      record.parked = false;
      continue;
    }
    BOOL result;
    if (TakeLocked(record, message, result)) return result;
    record.wake.wait(lock, [&] {
      return record.endRequested || record.suspendCount > 0 || !record.queue.empty() || record.quitPending;
    });
  }
}

}  // namespace

namespace platform {

BOOL PostToThreadQueue(DWORD threadId, const MSG& message) {
  const auto record = kernel::FindThread(threadId);
  if (!record) return FALSE;
  {
    std::lock_guard lock(record->mutex);
    if (record->state == kernel::ThreadState::Ended) return FALSE;
    record->queue.push_back(message);
    if (record->queue.back().time == 0) record->queue.back().time = GetTickCount();
  }
  record->wake.notify_all();
  if (threadId == UiThreadId()) kernel::WakeUiThread();
  return TRUE;
}

}  // namespace platform

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  platform::kernel::CurrentThread();  // the poster gets its own queue too
  MSG posted{};
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  return platform::PostToThreadQueue(threadId, posted);
}

BOOL GetMessageA(MSG* message, HWND, UINT, UINT) {
  if (message == nullptr) return -1;
  const auto record = platform::kernel::CurrentThread();
  if (platform::IsUiThread()) return GetOnUiThread(*record, message);
  return GetOnWorker(*record, message);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  if (const platform::UiThreadHooks* hooks = platform::kernel::InstalledHooks()) return hooks->dispatch(message);
  return 0;
}

void PostQuitMessage(int exitCode) {
  const auto record = platform::kernel::CurrentThread();
  {
    std::lock_guard lock(record->mutex);
    record->quitPending = true;
    record->quitCode = exitCode;
  }
  record->wake.notify_all();
  if (platform::IsUiThread()) platform::kernel::WakeUiThread();
}
