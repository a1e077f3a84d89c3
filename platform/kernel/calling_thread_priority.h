// Raises (or lowers) the priority of the calling thread, for threads this
// layer did not start: the sound client library's loop threads, which every
// recorded and every played block passes through. Same mapping and the same
// best effort as SetThreadPriority (kernel.h): round-robin real-time where
// the process may use it, else a lower nice value, else nothing.
// Any thread; it changes only its own scheduling. TRUE if a change took effect.
#pragma once

#include "platform/kernel/kernel.h"

namespace platform {

BOOL SetCallingThreadPriority(int priority);

}  // namespace platform
