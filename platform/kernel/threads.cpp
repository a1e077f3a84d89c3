// Threads with a counted suspension that takes effect only at the safe point in
// GetMessageA (thread_record.h, message_queue.cpp).
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "platform/kernel/handle_registry.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_end.h"
#include "platform/kernel/thread_record.h"
#include "platform/kernel/ui_signal.h"
#include "platform/kernel/ui_thread.h"

namespace platform::kernel {
namespace {

constexpr DWORD kBadResult = 0xFFFFFFFF;
constexpr DWORD kMaximumSuspendCount = 127;

// Real-time round robin where the process may use it, else a lower nice
// value; both need privileges that a desktop user rarely has. TRUE if either
// took effect.
BOOL ApplyPriority(pthread_t thread, pid_t kernelTid, int priority) {
  sched_param param{};
  int nice = 0;
  int policy = SCHED_OTHER;
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) {
    policy = SCHED_RR;
    param.sched_priority = 20;
    nice = -10;
  } else if (priority > THREAD_PRIORITY_NORMAL) {
    policy = SCHED_RR;
    param.sched_priority = 10;
    nice = -5;
  } else if (priority < THREAD_PRIORITY_NORMAL) {
    nice = 5;
  }
  if (policy != SCHED_OTHER && pthread_setschedparam(thread, policy, &param) == 0) return TRUE;
  if (policy == SCHED_OTHER) {
    param.sched_priority = 0;
    pthread_setschedparam(thread, SCHED_OTHER, &param);
  }
  return setpriority(PRIO_PROCESS, static_cast<id_t>(kernelTid), nice) == 0 ? TRUE : FALSE;
}

void ThreadMain(std::shared_ptr<ThreadRecord> record) {
  AdoptCurrentThread(record);
  const pid_t tid = gettid();
  int priority;
  {
    std::lock_guard lock(record->mutex);
    record->kernelTid = tid;
    priority = record->priority;
  }
  if (priority != THREAD_PRIORITY_NORMAL) ApplyPriority(pthread_self(), tid, priority);

  record->routine(record->parameter);

  ForgetThread(record->id);  // posts to it fail from here on
  {
    std::lock_guard lock(record->mutex);
    record->state = ThreadState::Ended;
    record->parked = false;
    // With its handle already closed nobody will join this thread.
    if (record->handleClosed && record->thread.joinable()) record->thread.detach();
  }
  record->stateChanged.notify_all();
  SignalUiThread();
}

// With record.mutex held.
void EndNeverStartedLocked(ThreadRecord& record) {
  record.state = ThreadState::Ended;
  ForgetThread(record.id);
  record.stateChanged.notify_all();
}

// With record->mutex held: starts the thread; a thread that cannot be made ends.
void StartLocked(const std::shared_ptr<ThreadRecord>& record) {
  record->state = ThreadState::Running;
  try {
    record->thread = std::thread(ThreadMain, record);
  } catch (const std::system_error&) {
    EndNeverStartedLocked(*record);
  }
}

// Waits until done() holds (checked under record.mutex). On the
// user-interface thread, queued calls are served meanwhile.
template <class Done>
void WaitForState(ThreadRecord& record, Done done) {
  if (IsUiThread()) {
    for (;;) {
      const auto ticket = UiSignalTicket();
      ServeUiCalls();
      {
        std::lock_guard lock(record.mutex);
        if (done()) return;
      }
      WaitUiSignal(ticket);
    }
  }
  std::unique_lock lock(record.mutex);
  record.stateChanged.wait(lock, done);
}

// Joins a std::thread taken out of a record, unless it is the caller.
void Finish(std::thread thread) {
  if (!thread.joinable()) return;
  if (thread.get_id() == std::this_thread::get_id()) thread.detach();
  else thread.join();
}

}  // namespace

void CloseThreadHandle(const std::shared_ptr<ThreadRecord>& record) {
  std::thread ended;
  {
    std::lock_guard lock(record->mutex);
    record->handleClosed = true;
    if (record->state == ThreadState::NotStarted) EndNeverStartedLocked(*record);
    else if (record->state == ThreadState::Ended) ended = std::move(record->thread);
  }
  Finish(std::move(ended));
}

DWORD WaitForThreadEnd(ThreadRecord& record, DWORD milliseconds) {
  std::unique_lock lock(record.mutex);
  const auto ended = [&] { return record.state == ThreadState::Ended; };
  if (milliseconds == INFINITE) {
    record.stateChanged.wait(lock, ended);
    return WAIT_OBJECT_0;
  }
  return record.stateChanged.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0
                                                                                            : WAIT_TIMEOUT;
}

}  // namespace platform::kernel

using platform::FindHandle;
using platform::kernel::ThreadRecord;
using platform::kernel::ThreadState;

HANDLE CreateThread(void*, SIZE_T, LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD creationFlags,
                    DWORD* threadId) {
  if (routine == nullptr) return nullptr;
  const auto record = platform::kernel::NewCreatedThread();
  record->routine = routine;
  record->parameter = parameter;
  {
    std::lock_guard lock(record->mutex);
    if (creationFlags & CREATE_SUSPENDED) {
      record->suspendCount = 1;
    } else {
      platform::kernel::StartLocked(record);
      if (record->state == ThreadState::Ended) return nullptr;
    }
  }
  if (threadId) *threadId = record->id;
  return platform::AddHandle(record);
}

DWORD ResumeThread(HANDLE thread) {
  const auto record = FindHandle<ThreadRecord>(thread);
  if (!record) return platform::kernel::kBadResult;
  DWORD previous;
  {
    std::lock_guard lock(record->mutex);
    previous = record->suspendCount;
    if (record->suspendCount > 0 && --record->suspendCount == 0) {
      if (record->state == ThreadState::NotStarted) platform::kernel::StartLocked(record);
      record->wake.notify_all();
      record->stateChanged.notify_all();  // a SuspendThread still waiting need not wait on
    }
  }
  platform::kernel::SignalUiThread();
  return previous;
}

DWORD SuspendThread(HANDLE thread) {
  const auto record = FindHandle<ThreadRecord>(thread);
  if (!record || record->id == GetCurrentThreadId()) return platform::kernel::kBadResult;
  DWORD previous;
  {
    std::lock_guard lock(record->mutex);
    previous = record->suspendCount;
    if (previous >= platform::kernel::kMaximumSuspendCount) return platform::kernel::kBadResult;
    ++record->suspendCount;
    if (record->state != ThreadState::Running) return previous;
  }
  record->wake.notify_all();
  // Returns once parked, or when it can no longer park: ended, or resumed by
  // someone else meanwhile.
  platform::kernel::WaitForState(*record, [&] {
    return record->parked || record->state != ThreadState::Running || record->suspendCount == 0;
  });
  return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  const auto record = FindHandle<ThreadRecord>(thread);
  if (!record) return FALSE;
  std::lock_guard lock(record->mutex);
  record->priority = priority;
  if (record->state == ThreadState::NotStarted) return TRUE;  // the thread applies it when it starts
  if (record->state == ThreadState::Ended) return FALSE;
  if (record->kernelTid == 0) return TRUE;  // just starting: it reads the priority at its start
  return platform::kernel::ApplyPriority(record->thread.native_handle(), record->kernelTid, priority);
}

namespace platform {

BOOL EndSuspendedThread(HANDLE thread) {
  const auto record = FindHandle<ThreadRecord>(thread);
  if (!record || record->id == GetCurrentThreadId()) return FALSE;
  {
    std::lock_guard lock(record->mutex);
    if (record->state == ThreadState::NotStarted) {
      kernel::EndNeverStartedLocked(*record);
    } else if (record->state == ThreadState::Running) {
      record->endRequested = true;
      record->wake.notify_all();
    }
  }
  kernel::WaitForState(*record, [&] { return record->state == ThreadState::Ended; });
  std::thread ended;
  {
    std::lock_guard lock(record->mutex);
    ended = std::move(record->thread);
  }
  kernel::Finish(std::move(ended));
  return TRUE;
}

}  // namespace platform
