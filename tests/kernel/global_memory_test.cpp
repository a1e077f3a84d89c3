// Movable global memory: results, lock counts and the fault hook.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"

using platform::FailNextAllocations;
using platform::FaultPoint;

// Takes memory blocks from allocation through nested locks to use after the free, then checks
// failures forced on purpose. FailNextAllocations arms a number of failures at one fault point;
// real calls use them up, and so does asking AllocationFails directly. The armed counts outlast
// the call that sets them, so each fault test uses up or disarms what it armed before it ends.
struct AllocCase {
  const char* name;
  UINT flags;
  SIZE_T bytes;
};

class GlobalMemory : public testing::TestWithParam<AllocCase> {};

TEST_P(GlobalMemory, LockCountsAndResults) {
  const AllocCase& c = GetParam();
  HGLOBAL memory = GlobalAlloc(c.flags, c.bytes);
  ASSERT_NE(memory, nullptr);
  auto* first = static_cast<unsigned char*>(GlobalLock(memory));
  ASSERT_NE(first, nullptr);
  // Without this flag the contents of a new block are unspecified, so only these rows may check
  // for zeros.
  if (c.flags & GMEM_ZEROINIT) {
    for (SIZE_T i = 0; i < c.bytes; ++i) ASSERT_EQ(first[i], 0) << i;
  }
  // Writes the full size asked for, from 1 byte in the Fixed row to 1048576 in LargestBlock, so
  // the whole block has to be usable.
  std::memset(first, 0x5A, c.bytes);
  // Locked twice: same address, still locked after the first unlock.
  EXPECT_EQ(GlobalLock(memory), first);
  // Two locks are held here. This unlock leaves one and returns nonzero; the next leaves none and
  // returns FALSE, which is success there. The Fixed row is held to the same counts as the movable
  // ones.
  EXPECT_NE(GlobalUnlock(memory), FALSE);
  EXPECT_EQ(GlobalUnlock(memory), FALSE);
  EXPECT_EQ(GlobalUnlock(memory), FALSE);  // not locked: an error, also 0
  EXPECT_EQ(GlobalFree(memory), nullptr);
  // Freed: every call fails, the free returning the handle.
  EXPECT_EQ(GlobalLock(memory), nullptr);
  EXPECT_EQ(GlobalUnlock(memory), FALSE);
  EXPECT_EQ(GlobalFree(memory), memory);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, GlobalMemory,
    testing::Values(AllocCase{"MoveableZeroed", GMEM_MOVEABLE | GMEM_ZEROINIT, 32768},
                    AllocCase{"MoveableBlock4096", GMEM_MOVEABLE | GMEM_ZEROINIT, 8192},
                    AllocCase{"Moveable", GMEM_MOVEABLE, 100}, AllocCase{"Fixed", GMEM_FIXED, 1},
                    AllocCase{"LargestBlock", GMEM_MOVEABLE | GMEM_ZEROINIT, 524288 * 2}),
    [](const testing::TestParamInfo<AllocCase>& info) { return std::string(info.param.name); });

// With two failures armed, the first two allocations give null and the third succeeds without any
// disarming.
TEST(GlobalMemoryFaults, ArmedAllocationsFailThenSucceed) {
  FailNextAllocations(FaultPoint::GlobalAlloc, 2);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64), nullptr);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 64);
  ASSERT_NE(memory, nullptr);

  FailNextAllocations(FaultPoint::GlobalLock, 1);
  EXPECT_EQ(GlobalLock(memory), nullptr);
  EXPECT_EQ(GlobalUnlock(memory), FALSE);  // the failed lock counted nothing
  EXPECT_NE(GlobalLock(memory), nullptr);
  // FALSE means success here: the one good lock raised the count to 1 and this brings it back to
  // 0. Had the failed lock been counted too, the result would be nonzero.
  EXPECT_EQ(GlobalUnlock(memory), FALSE);
  EXPECT_EQ(GlobalFree(memory), nullptr);
}

TEST(GlobalMemoryFaults, PointsAreIndependentAndZeroDisarms) {
  FailNextAllocations(FaultPoint::Heap, 3);
  FailNextAllocations(FaultPoint::GlobalLock, 1);
  EXPECT_TRUE(platform::AllocationFails(FaultPoint::Heap));
  EXPECT_FALSE(platform::AllocationFails(FaultPoint::GlobalAlloc));
  // Of the three failures armed, the query above used one; setting 0 drops the other two and
  // leaves the one armed for GlobalLock alone.
  FailNextAllocations(FaultPoint::Heap, 0);
  EXPECT_FALSE(platform::AllocationFails(FaultPoint::Heap));
  EXPECT_TRUE(platform::AllocationFails(FaultPoint::GlobalLock));
  EXPECT_FALSE(platform::AllocationFails(FaultPoint::GlobalLock));
  // A negative count arms nothing, just like 0.
  FailNextAllocations(FaultPoint::GlobalAlloc, -4);
  EXPECT_FALSE(platform::AllocationFails(FaultPoint::GlobalAlloc));
}

TEST(GlobalMemoryFaults, ABadHandleDoesNotUseUpAnArmedLockFailure) {
  FailNextAllocations(FaultPoint::GlobalLock, 1);
  EXPECT_EQ(GlobalLock(reinterpret_cast<HGLOBAL>(0x4321)), nullptr);
  // The null above could come from the bad handle or from the armed failure. That the failure is
  // still here shows the handle was rejected first; this query also uses it up, so no later test
  // meets it.
  EXPECT_TRUE(platform::AllocationFails(FaultPoint::GlobalLock));
}
