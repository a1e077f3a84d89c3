// Work that must not freeze the windows: the user-interface thread hands it to
// a thread of its own and, until it has finished, keeps the window system
// going without letting the user act.
//
// Meanwhile the user-interface thread runs a local Qt event loop that leaves
// out user input (QEventLoop::ExcludeUserInputEvents): windows are exposed,
// painted and resized, the window manager's pings are answered, timers run
// and the calls other threads queue for this thread are served (a box a worker
// asks for is shown). Mouse and keyboard input to the program's windows waits
// in Qt's queue and is handled after the work, in order. A close request that
// the window manager sends meanwhile is held too: it is posted to the window
// as WM_CLOSE when the work has finished, so it reaches the window procedure
// from the message loop, never in the middle of what the work was started by.
// Messages posted to the user-interface thread's queue wait for its message
// loop as always.
//
// Threads: RunWhileWindowsRespond on the user-interface thread; `work` runs on
// a new thread and must not wait for anything that only the user-interface
// thread's message loop (GetMessageA) would do. Without a Qt application,
// called on another thread, or when no thread can be had, `work` runs on the
// caller and nothing is held.
#pragma once

#include <functional>

#include "platform/win_types.h"

namespace platform {

// Runs `work` as above and returns when it has returned.
void RunWhileWindowsRespond(const std::function<void()>& work);

namespace window {

// The window layer's own: true while a RunWhileWindowsRespond waits, and the
// close request of `window` is then kept for later (TopWindow::closeEvent).
bool HoldCloseRequest(HWND window);

}  // namespace window
}  // namespace platform
