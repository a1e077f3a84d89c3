// The user-interface thread and the calls other threads send to it.
//
// A worker that needs the user-interface thread (a label write, a message box)
// queues a call here and waits until that thread has run it. The
// user-interface thread runs queued calls whenever it waits: in GetMessageA, in
// SuspendThread, and (through the window system's hooks) in every Qt event loop,
// modal ones included. So a worker waiting on it is always served, and the
// user-interface thread never hangs on a worker that waits for it.
#pragma once

#include "platform/win_types.h"

namespace platform {

// Marks the calling thread as the user-interface thread. Called once, by the
// window system's start-up (or by a test that plays that role).
void RegisterUiThread();
bool IsUiThread();
DWORD UiThreadId();

// Runs fn(context) on the user-interface thread and returns after it has run.
// Any thread; it waits, so a caller must hold no lock that the user-interface
// thread takes.
// On that thread itself, or while none is registered, runs fn at once on the
// caller. Allocates nothing; the request lives on the caller's stack.
void CallOnUiThread(void (*fn)(void* context), void* context);

// A call posted to the user-interface thread without waiting for it, for
// threads that must never wait for ours (a sound server's callbacks). The node
// belongs to the caller, is made beforehand and must stay valid until it has
// run; fn and context do not change while it is queued. The kernel owns `next`
// and `queued`.
struct PostedUiCall {
  void (*fn)(void* context) = nullptr;
  void* context = nullptr;
  PostedUiCall* next = nullptr;
  bool queued = false;
};
// Queues `call` to run once on the user-interface thread, the next time that
// thread serves calls, and wakes it as CallOnUiThread does. Any thread; never
// waits beyond a short lock and allocates nothing. Returns false, doing
// nothing, while the same node is still queued from an earlier post. The call
// never runs on the caller, not even on the user-interface thread itself or
// while none is registered: it waits for the next ServeUiCalls.
bool PostUiCall(PostedUiCall* call);

// User-interface thread only: runs every queued call, oldest first (the waiting
// callers' before the posted ones). Returns the number run.
int ServeUiCalls();

// Installed by the window system on the user-interface thread.
struct UiThreadHooks {
  // Waits for Qt events once and processes them (queued calls included); returns
  // soon after wake() was called.
  void (*wait)();
  // Any thread: makes a running wait() return, and gets queued calls served even
  // inside a nested Qt event loop. A wake() while no wait() runs is kept: the
  // next wait() returns soon (GetMessageA checks its queue, then waits, and a
  // wake between the two must not be lost).
  void (*wake)();
  // Delivers a message with a window to that window's procedure.
  LRESULT (*dispatch)(const MSG* message);
};
// The hooks object must outlive its use; pass null to remove them.
void InstallUiThreadHooks(const UiThreadHooks* hooks);

// Posts a message (window or thread) to the queue of the given thread; the
// window system's PostMessageA uses this. FALSE for an unknown thread.
BOOL PostToThreadQueue(DWORD threadId, const MSG& message);

}  // namespace platform
