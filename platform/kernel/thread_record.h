// Internal to platform/kernel: the record of a thread and its message queue.
//
// Every thread that has a queue has one record: threads made by CreateThread
// from birth, any other thread (the main thread, a std::thread) from its first
// GetMessageA/PostThreadMessageA/PostQuitMessage. Records are shared: the
// thread's handle, the table of live thread ids and the running thread itself
// each hold one reference, so a record is freed once its thread has ended and
// its handle is closed.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/message_ring.h"

namespace platform::kernel {

enum class ThreadState { NotStarted, Running, Ended };

struct ThreadRecord {
  ThreadRecord(DWORD id, bool created);
  ~ThreadRecord();
  ThreadRecord(const ThreadRecord&) = delete;
  ThreadRecord& operator=(const ThreadRecord&) = delete;

  const DWORD id;
  const bool created;  // made by CreateThread: has a routine, a handle, a suspend count
  // Set once by CreateThread, before the thread can start.
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;

  std::mutex mutex;                      // guards every field below
  std::condition_variable wake;          // the thread waits here: message, resume, end request
  std::condition_variable stateChanged;  // others wait here: parked, ended
  MessageRing queue;
  bool quitPending = false;  // PostQuitMessage: the next empty GetMessageA returns 0
  int quitCode = 0;
  DWORD suspendCount = 0;
  bool parked = false;        // halted at the safe point in GetMessageA
  bool endRequested = false;  // EndSuspendedThread: GetMessageA returns 0 from now on
  bool handleClosed = false;
  ThreadState state;
  int priority = THREAD_PRIORITY_NORMAL;  // applied by the thread itself when it starts
  pid_t kernelTid = 0;                    // Linux thread id, once running
  std::thread thread;  // joined by whoever sees it ended with its handle open,
                       // detached by the thread itself when its handle closed first
};

// The record of a live thread with that id, or null.
std::shared_ptr<ThreadRecord> FindThread(DWORD id);
// The calling thread's record, made on first use for threads not made by
// CreateThread.
std::shared_ptr<ThreadRecord> CurrentThread();
// CreateThread: takes a fresh id and enters the record in the table of live ids.
std::shared_ptr<ThreadRecord> NewCreatedThread();
// The running created thread, at its start: makes the record its own.
void AdoptCurrentThread(const std::shared_ptr<ThreadRecord>& record);
// The thread has ended: its id no longer takes messages.
void ForgetThread(DWORD id);

// Number of records of threads made by CreateThread that are alive (tests use
// it to see that records are freed).
long LiveThreadRecords();

}  // namespace platform::kernel

namespace platform::kernel {

// CloseHandle of a thread handle. A thread that never ran can never be
// resumed without its handle, so it ends here without running its routine;
// a running thread keeps running and frees its record when it ends.
void CloseThreadHandle(const std::shared_ptr<ThreadRecord>& record);
// WaitForSingleObject on a thread handle: WAIT_OBJECT_0 once it has ended.
DWORD WaitForThreadEnd(ThreadRecord& record, DWORD milliseconds);

}  // namespace platform::kernel
