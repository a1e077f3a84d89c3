// Kernel services: threads with counted suspension, thread message queues,
// named auto-reset events, movable global memory and the millisecond tick.
//
// Threads. A thread made by CreateThread has a message queue from birth; any
// other thread gets one on its first PostThreadMessageA/GetMessageA. A thread
// halts only at its safe point: when it is about to take a message in
// GetMessageA while its suspend count is above zero. SuspendThread returns once
// the target is parked there (or has ended, or never ran); while it waits on the
// user-interface thread it keeps serving the calls that other threads send to
// that thread (ui_thread.h), so a worker waiting on the user-interface thread
// cannot hang it. A parked thread handles nothing; messages posted meanwhile
// wait in its queue, in order.
//
// Every call may be made from any thread unless its comment says otherwise.
#pragma once

#include "platform/win_types.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// Creates a thread running routine(parameter); with CREATE_SUSPENDED it does not
// run until ResumeThread (its suspend count is then 1). Returns null on failure
// (also for a null routine); *threadId gets its identifier.
HANDLE CreateThread(void* securityAttributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE routine,
                    LPVOID parameter, DWORD creationFlags, DWORD* threadId);
// Both return the previous suspend count, or 0xFFFFFFFF for a bad handle.
// SuspendThread waits until the target is parked (see above), has ended, never
// ran, or was resumed meanwhile by another thread. Called by a thread on itself
// it is refused with 0xFFFFFFFF rather than deadlock; so is a count beyond 127.
// A suspended thread that is blocked elsewhere than in GetMessageA (a wait on
// an event, say) is waited for until it gets there.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);
// Best effort: above normal asks for round-robin real-time scheduling, else a
// lower nice value; either needs privileges. TRUE if one took effect (or is
// kept for a thread that has not started yet). Callers ignore the result.
BOOL SetThreadPriority(HANDLE thread, int priority);
// Small, nonzero and unique per thread of the process, for any thread.
DWORD GetCurrentThreadId();

// Closes a thread or event handle: FALSE for a closed or unknown handle or one
// of global memory. A thread keeps running after its handle closes; a thread
// that never ran ends there without running (nothing could resume it).
BOOL CloseHandle(HANDLE object);

// Posts to a thread's queue (hwnd null). FALSE for an unknown thread.
BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
// Takes the next message of the calling thread, waiting for one. Returns 0 for
// WM_QUIT, -1 on error, otherwise nonzero. The filters are accepted and ignored
// (callers pass none). On the user-interface thread with the window system
// installed, it also runs the windows (ui_thread.h).
BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax);
// No keyboard translation: returns FALSE.
BOOL TranslateMessage(const MSG* message);
// Thread messages are dropped; window messages go to their window's procedure.
LRESULT DispatchMessageA(const MSG* message);
// Makes the calling thread's next GetMessageA return 0 with wParam = exitCode.
void PostQuitMessage(int exitCode);

// Events: CreateEventA(null, manualReset, initialState, name). A name exists
// exactly while a handle to its event is open; creating an existing name opens
// that event. A signal given before a wait is kept until a wait takes it
// (auto-reset: one waiter takes it).
HANDLE CreateEventA(void* securityAttributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Also takes a thread handle, signalled once the thread has ended. WAIT_FAILED
// for any other handle. It serves no user-interface calls while it waits.
DWORD WaitForSingleObject(HANDLE event, DWORD milliseconds);

// Movable global memory with a lock count. The block never moves, so every lock
// gives the same address; GMEM_FIXED is taken as movable (the handle is not the
// address). Handles are checked: a freed or unknown one gives the failure result.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
// Null on failure.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The address, with the lock count raised; null on failure.
LPVOID GlobalLock(HGLOBAL memory);
// Lowers the lock count; nonzero while the object is still locked, 0 when it
// is now unlocked (or on error).
BOOL GlobalUnlock(HGLOBAL memory);
// Null on success; the handle itself on failure. Frees a locked object too.
HGLOBAL GlobalFree(HGLOBAL memory);

// Milliseconds of a monotonic clock, modulo 2^32.
DWORD GetTickCount();
