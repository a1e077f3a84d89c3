// Internal to platform/kernel: how the user-interface thread learns that it has
// something to do while it waits in GetMessageA, SuspendThread or
// EndSuspendedThread: a queued call, a posted message, a worker that parked or
// ended. An event count: the waiter takes a ticket, checks its conditions, and
// sleeps only if nothing was signalled since the ticket, so no signal is lost.
#pragma once

#include <cstdint>

namespace platform {
struct UiThreadHooks;
}

namespace platform::kernel {

std::uint64_t UiSignalTicket();
// Any thread; never blocks for longer than a short lock.
void SignalUiThread();
// Returns once a signal came after `ticket` (at once if one already has).
void WaitUiSignal(std::uint64_t ticket);

// Posting to the user-interface thread's queue or queueing a call: the signal
// above, and the window system's wake hook when it is installed.
void WakeUiThread();
// The window system's hooks, or null.
const UiThreadHooks* InstalledHooks();

}  // namespace platform::kernel
