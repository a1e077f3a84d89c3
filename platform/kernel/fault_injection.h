// Test hook: make chosen allocations fail, so that the failure boxes and the
// paths after them can be tested. Off unless a test arms it. Thread-safe.
#pragma once

namespace platform {

enum class FaultPoint {
  GlobalAlloc,  // GlobalAlloc returns null
  GlobalLock,   // GlobalLock returns null
  Heap,         // the system's array and object allocations (AllocationFails)
};

// The next `count` allocations at `point` fail (0 disarms it).
void FailNextAllocations(FaultPoint point, int count);
// Consumes one armed failure at `point`: true if this allocation must fail.
// The system's code asks this before every `new (std::nothrow)` of its own.
bool AllocationFails(FaultPoint point);

}  // namespace platform
