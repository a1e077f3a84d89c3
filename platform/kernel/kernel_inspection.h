// Read-only views of the kernel's state for tests: whether an event name
// exists, and how many thread records are alive. Any thread; no side effects.
#pragma once

namespace platform {

// True while an event of that name has an open handle.
bool EventNameExists(const char* name);
// Records of threads made by CreateThread that are alive: one per such thread
// that has not both ended and had its handle closed. Threads that only got a
// queue (the main thread, a sound server's thread that posts) are not counted.
long LiveThreadRecords();

}  // namespace platform
