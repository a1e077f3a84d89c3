// WorkerThread: the thread of one wave device. The sound system reports to it
// by thread messages (CALLBACK_THREAD with threadId), and it runs the device's
// message pump through DeviceThreadProc.
//
// Created suspended during the device's construction (user-interface thread);
// resumed and suspended only by the device operations. The kernel halts a
// suspended worker at its safe point (about to take a message in GetMessageA),
// so a halted worker handles nothing and what arrives meanwhile waits in its
// queue, in order.
//
// Destruction ends the thread (it is suspended by then in every flow of the
// system: parked, or never run) and closes its handle, so no thread outlives
// its device. End() does the same earlier, for a device that must know its
// worker gone before it releases the blocks the worker reads.
#pragma once

#include "platform/win_types.h"

class mm_Device;

// The routine of every worker: OnThreadStart, then MessagePump; exit code 0.
DWORD DeviceThreadProc(LPVOID device);

class WorkerThread {
 public:
  // A failed creation is not reported: threadHandle stays null and every
  // operation on it is refused by the kernel.
  explicit WorkerThread(mm_Device* device);
  ~WorkerThread();

  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Posts `message` with both parameters 0 to threadId; the result of the post
  // is ignored. Returns 1. Any thread.
  int Post(UINT message);
  // Ends the thread and waits until it has ended; later calls do nothing.
  // User-interface thread; queued calls to that thread are served meanwhile.
  void End();

  DWORD threadId;
  HANDLE threadHandle;

 private:
  bool ended_ = false;
};
