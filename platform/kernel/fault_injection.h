// Test hook: make chosen allocations fail, so that the failure boxes and the
// paths after them can be tested. Off unless a test arms it. Thread-safe.
#pragma once

#include <cstddef>
#include <new>

namespace platform {

enum class FaultPoint {
  GlobalAlloc,  // GlobalAlloc returns null
  GlobalLock,   // GlobalLock returns null
  Heap,         // the system's array and object allocations (AllocationFails)
};

// The next `count` allocations at `point` fail (0 disarms it, and drops a
// skip set by FailAllocationAfter).
void FailNextAllocations(FaultPoint point, int count);
// The next `skipped` allocations at `point` succeed and the one after them
// fails, once: reaches a fault point deep inside a sequence of allocations.
void FailAllocationAfter(FaultPoint point, int skipped);
// Failures still armed at `point` (0 once the armed ones have been used).
int ArmedAllocationFailures(FaultPoint point);
// Consumes one armed failure at `point`: true if this allocation must fail.
// The system's code asks this before every `new (std::nothrow)` of its own.
bool AllocationFails(FaultPoint point);

// `count` default-made T from the heap, or null when memory runs out or a
// test made this allocation fail (one Heap fault point per call).
template <class T>
T* NewArray(std::size_t count) {
  if (AllocationFails(FaultPoint::Heap)) return nullptr;
  return new (std::nothrow) T[count];
}

}  // namespace platform
