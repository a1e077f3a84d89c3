#include "platform/kernel/ui_thread.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_record.h"
#include "platform/kernel/ui_signal.h"

namespace platform {
namespace {

std::atomic<DWORD> UiThread{0};
std::atomic<const UiThreadHooks*> Hooks{nullptr};

struct UiSignalState {
  std::mutex mutex;  // guards generation
  std::condition_variable changed;
  std::uint64_t generation = 0;
};

// A queued call: lives on the stack of the thread that waits for it.
struct UiCall {
  void (*fn)(void*);
  void* context;
  UiCall* next = nullptr;
  bool done = false;  // guarded by UiCalls::mutex
};

struct UiCalls {
  std::mutex mutex;  // guards the list and every node's done flag
  std::condition_variable finished;
  UiCall* head = nullptr;
  UiCall* tail = nullptr;
  PostedUiCall* postedHead = nullptr;  // PostUiCall's nodes, oldest first
  PostedUiCall* postedTail = nullptr;
};

// Never destroyed, so workers that outlive main can still signal.
UiSignalState& Signal() {
  static UiSignalState* state = new UiSignalState;
  return *state;
}
UiCalls& Calls() {
  static UiCalls* calls = new UiCalls;
  return *calls;
}

}  // namespace

namespace kernel {

std::uint64_t UiSignalTicket() {
  UiSignalState& s = Signal();
  std::lock_guard lock(s.mutex);
  return s.generation;
}

void SignalUiThread() {
  UiSignalState& s = Signal();
  {
    std::lock_guard lock(s.mutex);
    ++s.generation;
  }
  s.changed.notify_all();
}

void WaitUiSignal(std::uint64_t ticket) {
  UiSignalState& s = Signal();
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&] { return s.generation != ticket; });
}

const UiThreadHooks* InstalledHooks() { return Hooks.load(std::memory_order_acquire); }

void WakeUiThread() {
  SignalUiThread();
  if (const UiThreadHooks* hooks = Hooks.load(std::memory_order_acquire)) hooks->wake();
}

}  // namespace kernel

void RegisterUiThread() {
  UiThread.store(GetCurrentThreadId(), std::memory_order_release);
  kernel::CurrentThread();  // its queue exists from now on, so posts to it succeed
}

bool IsUiThread() {
  const DWORD ui = UiThread.load(std::memory_order_acquire);
  return ui != 0 && ui == GetCurrentThreadId();
}

DWORD UiThreadId() { return UiThread.load(std::memory_order_acquire); }

void CallOnUiThread(void (*fn)(void* context), void* context) {
  if (UiThreadId() == 0 || IsUiThread()) {
    fn(context);
    return;
  }
  UiCall call{fn, context};
  UiCalls& c = Calls();
  {
    std::lock_guard lock(c.mutex);
    if (c.tail) c.tail->next = &call;
    else c.head = &call;
    c.tail = &call;
  }
  kernel::WakeUiThread();
  std::unique_lock lock(c.mutex);
  c.finished.wait(lock, [&] { return call.done; });
}

bool PostUiCall(PostedUiCall* call) {
  UiCalls& c = Calls();
  {
    std::lock_guard lock(c.mutex);
    if (call->queued) return false;
    call->queued = true;
    call->next = nullptr;
    if (c.postedTail) c.postedTail->next = call;
    else c.postedHead = call;
    c.postedTail = call;
  }
  kernel::WakeUiThread();
  return true;
}

namespace {

// UI thread: runs the oldest posted call, if any. The node is free for a new
// post from the moment it leaves the list, so fn and context are read first.
bool ServeOnePosted(UiCalls& c) {
  void (*fn)(void*);
  void* context;
  {
    std::lock_guard lock(c.mutex);
    PostedUiCall* posted = c.postedHead;
    if (!posted) return false;
    c.postedHead = posted->next;
    if (!c.postedHead) c.postedTail = nullptr;
    posted->next = nullptr;
    posted->queued = false;
    fn = posted->fn;
    context = posted->context;
  }
  fn(context);
  return true;
}

}  // namespace

int ServeUiCalls() {
  if (!IsUiThread()) return 0;
  UiCalls& c = Calls();
  int served = 0;
  for (;;) {
    UiCall* call;
    {
      std::lock_guard lock(c.mutex);
      call = c.head;
      if (!call) break;
      c.head = call->next;
      if (!c.head) c.tail = nullptr;
    }
    call->fn(call->context);
    ++served;
    {
      // After done is set the caller may return and its node is gone.
      std::lock_guard lock(c.mutex);
      call->done = true;
    }
    c.finished.notify_all();
  }
  while (ServeOnePosted(c)) ++served;
  return served;
}

void InstallUiThreadHooks(const UiThreadHooks* hooks) { Hooks.store(hooks, std::memory_order_release); }

}  // namespace platform
