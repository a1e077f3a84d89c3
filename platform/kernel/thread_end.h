// Ending a device's worker thread when its device is destroyed.
#pragma once

#include "platform/win_types.h"

namespace platform {

// Ends a thread that is suspended (parked at its safe point, or never started)
// and waits until it has ended. A parked thread leaves its GetMessageA with 0
// without taking what waits in its queue; a thread that never ran ends without
// running its routine. A thread that is not suspended gets the same 0 from its
// next GetMessageA. While waiting on the user-interface thread, queued calls
// are served. Returns TRUE once the thread has ended. The handle stays open.
BOOL EndSuspendedThread(HANDLE thread);

}  // namespace platform
