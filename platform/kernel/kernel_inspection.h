// Read-only views of the kernel's state for tests: whether an event name
// exists, and how many thread records are alive. Any thread; no side effects.
#pragma once

namespace platform {

// True while an event of that name has an open handle.
bool EventNameExists(const char* name);
// Thread records alive: one per thread that has a queue and has not both ended
// and had its handle closed.
long LiveThreadRecords();

}  // namespace platform
