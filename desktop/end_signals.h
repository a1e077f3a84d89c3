// SIGTERM, SIGINT and SIGHUP as a request to end the program the ordinary
// way. The handler only writes a byte to a pipe (async-signal-safe); a
// QSocketNotifier on the user-interface thread reads it and calls the end
// function given to WatchEndSignals, once.
//
// Threads: InstallEndSignalHandlers on the main thread before any other thread
// starts; WatchEndSignals and StopWatchingEndSignals on the user-interface
// thread while the Qt application exists. The handler may run on any thread.
#pragma once

#include <functional>

namespace desktop {

// Installs the handlers. A signal that arrives before WatchEndSignals is kept
// in the pipe and served once the watch runs. Returns 1, or 0 when the pipe
// or a handler could not be had (the signals then keep their default action).
int InstallEndSignalHandlers();

// After the first end signal, calls `end` on the user-interface thread. When
// `end` returns false (the program cannot take the request yet), it is called
// again 20 ms later until it returns true. Later signals do nothing.
void WatchEndSignals(std::function<bool()> end);
// Removes the notifier (before the Qt application goes). The handlers stay:
// a signal during the last steps of the end is ignored.
void StopWatchingEndSignals();

// The number of the first end signal received, 0 while none.
int ReceivedEndSignal();

}  // namespace desktop
