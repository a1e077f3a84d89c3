// Every call given a handle that is closed, unknown or of another kind gives
// its failure result and touches nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_end.h"

namespace {

// Runs a table of closed, unknown and wrong-kind handles through the thread, event, wait, close
// and memory calls, and expects the failure value from each group that does not fit. A row's
// factory makes the handle and its clean-up, and the row's flags name what the handle really is,
// so that the matching groups are skipped. A live object stays open until the clean-up, which runs
// after the checks. Separate tests cover a repeated close and a thread created without a routine.
DWORD Nothing(LPVOID) { return 0; }

struct Made {
  // Called without a check, so it must hold something callable: an empty std::function would
  // throw. Handles with nothing left to release carry a lambda that does nothing.
  HANDLE handle;
  std::function<void()> cleanUp;
};

struct BadHandleCase {
  const char* name;
  // A factory rather than a ready handle, so the object is made when its row runs, not while the
  // table is built.
  std::function<Made()> make;
  bool isThread;  // the thread calls and waits are valid for it
  bool isEvent;
  bool isMemory;
};

Made ClosedThread() {
  HANDLE h = CreateThread(nullptr, 0, &Nothing, nullptr, CREATE_SUSPENDED, nullptr);
  CloseHandle(h);
  return {h, [] {}};
}
Made ClosedEvent() {
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(h);
  return {h, [] {}};
}
Made FreedMemory() {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  GlobalFree(h);
  return {h, [] {}};
}
Made LiveEvent() {
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  return {h, [h] { CloseHandle(h); }};
}
Made LiveMemory() {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  return {h, [h] { GlobalFree(h); }};
}
Made LiveThread() {
  // Suspended, so the thread cannot run to its end while the wrong-kind calls are being made on
  // it.
  HANDLE h = CreateThread(nullptr, 0, &Nothing, nullptr, CREATE_SUSPENDED, nullptr);
  return {h, [h] { CloseHandle(h); }};
}

class BadHandles : public testing::TestWithParam<BadHandleCase> {};

TEST_P(BadHandles, CallsFailCleanly) {
  const BadHandleCase& c = GetParam();
  Made made = c.make();
  HANDLE h = made.handle;
  if (!c.isThread) {
    EXPECT_EQ(ResumeThread(h), 0xFFFFFFFFu);
    EXPECT_EQ(SuspendThread(h), 0xFFFFFFFFu);
    EXPECT_FALSE(SetThreadPriority(h, THREAD_PRIORITY_HIGHEST));
    EXPECT_FALSE(platform::EndSuspendedThread(h));
  }
  if (!c.isEvent) {
    EXPECT_FALSE(SetEvent(h));
    EXPECT_FALSE(ResetEvent(h));
  }
  // Events and threads can both be waited on and closed, so either flag skips this group. The
  // EventAsOther row thus runs only the thread and memory groups; closing its event here would
  // leave the clean-up a dead handle.
  if (!c.isEvent && !c.isThread) {
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_FALSE(CloseHandle(h));
  }
  if (!c.isMemory) {
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalUnlock(h), FALSE);
    // GlobalFree reports failure by handing its argument back; null would mean that it freed the
    // block.
    EXPECT_EQ(GlobalFree(h), h);
  }
  // Must stay last: released any earlier, a live object would turn into one more closed handle.
  made.cleanUp();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadHandles,
    testing::Values(BadHandleCase{"Null", [] { return Made{nullptr, [] {}}; }, false, false, false},
                    BadHandleCase{"MadeUp", [] { return Made{reinterpret_cast<HANDLE>(0x12345), [] {}}; }, false,
                                  false, false},
                    BadHandleCase{"ClosedThread", &ClosedThread, false, false, false},
                    BadHandleCase{"ClosedEvent", &ClosedEvent, false, false, false},
                    BadHandleCase{"FreedMemory", &FreedMemory, false, false, false},
                    BadHandleCase{"EventAsOther", &LiveEvent, false, true, false},
                    BadHandleCase{"MemoryAsOther", &LiveMemory, false, false, true},
                    BadHandleCase{"ThreadAsOther", &LiveThread, true, false, false}),
    [](const testing::TestParamInfo<BadHandleCase>& info) { return std::string(info.param.name); });

// Nothing is created between the two closes of a handle, so its value cannot have been given to a
// new object.
TEST(BadHandlesTwice, ASecondCloseFails) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(event));
  EXPECT_FALSE(CloseHandle(event));
  HANDLE thread = CreateThread(nullptr, 0, &Nothing, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_FALSE(CloseHandle(thread));
}

TEST(BadHandlesTwice, CreateThreadWithoutRoutineFails) {
  DWORD id = 123;
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, &id), nullptr);
}

}  // namespace
