// Figures of the test process itself, read from /proc/self: resident memory
// and the number of threads. Any thread.
#pragma once

namespace reliability {

// VmRSS of /proc/self/status in KiB; -1 when it cannot be read.
long ResidentKib();
// Entries of /proc/self/task: every thread of the process, ours, Qt's and
// libpulse's.
int ProcessThreads();

}  // namespace reliability
