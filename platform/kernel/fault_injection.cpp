/*
 * Holds two counters per fault point, allocations to let pass and failures still armed;
 * AllocationFails uses up the first before the second, and returns false at once when nothing is
 * armed.
 */
#include "platform/kernel/fault_injection.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<int> ArmedFailures[3];
// Allocations still to let pass before the armed failures start.
std::atomic<int> ArmedSkips[3];

std::atomic<int>& Armed(FaultPoint point) { return ArmedFailures[static_cast<int>(point)]; }

}  // namespace

void FailNextAllocations(FaultPoint point, int count) {
  ArmedSkips[static_cast<int>(point)].store(0, std::memory_order_relaxed);
  Armed(point).store(count > 0 ? count : 0, std::memory_order_relaxed);
}

// With skipped = 2, the next two AllocationFails calls return false, the third returns true and
// the fourth finds nothing armed.
void FailAllocationAfter(FaultPoint point, int skipped) {
  Armed(point).store(0, std::memory_order_relaxed);
  ArmedSkips[static_cast<int>(point)].store(skipped > 0 ? skipped : 0, std::memory_order_relaxed);
  Armed(point).store(1, std::memory_order_relaxed);
}

int ArmedAllocationFailures(FaultPoint point) { return Armed(point).load(std::memory_order_relaxed); }

bool AllocationFails(FaultPoint point) {
  std::atomic<int>& armed = Armed(point);
  if (armed.load(std::memory_order_relaxed) == 0) return false;
  std::atomic<int>& skips = ArmedSkips[static_cast<int>(point)];
  int skip = skips.load(std::memory_order_relaxed);
  while (skip > 0) {
    // A failed exchange reloads skip, so racing threads never use up the same skip and the count
    // stops at 0.
    if (skips.compare_exchange_weak(skip, skip - 1, std::memory_order_relaxed)) return false;
  }
  int left = armed.load(std::memory_order_relaxed);
  while (left > 0) {
    if (armed.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

}  // namespace platform
