#include "platform/kernel/fault_injection.h"

#include <atomic>

namespace platform {
namespace {

std::atomic<int> ArmedFailures[3];

std::atomic<int>& Armed(FaultPoint point) { return ArmedFailures[static_cast<int>(point)]; }

}  // namespace

void FailNextAllocations(FaultPoint point, int count) {
  Armed(point).store(count > 0 ? count : 0, std::memory_order_relaxed);
}

bool AllocationFails(FaultPoint point) {
  std::atomic<int>& armed = Armed(point);
  int left = armed.load(std::memory_order_relaxed);
  while (left > 0) {
    if (armed.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return false;
}

}  // namespace platform
