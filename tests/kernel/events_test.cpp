// Event objects: reset modes, kept signals, named lifetime.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_inspection.h"

// Checks how an event keeps its signal, hands it to waiters and lives under a name. One table
// drives the four pairs of reset mode and initial state through a fixed sequence of waits, sets
// and a reset; further tests cover two waiting threads, several handles to one name, and unnamed
// events. Waits with a zero timeout serve as probes, but a successful one takes the signal of an
// auto-reset event, so the order of the lines is part of each test.
struct EventCase {
  const char* name;
  BOOL manualReset;
  BOOL initialState;
  DWORD firstWait;   // WaitForSingleObject(event, 0) right after creation
  DWORD secondWait;  // and once more
};

class EventSemantics : public testing::TestWithParam<EventCase> {};

// AutoSignalled, for example, starts with one signal: the first wait takes it and the second times
// out. The two sets then leave a single signal, so the third wait succeeds and the fourth times
// out. In ManualSignalled all four succeed, as only ResetEvent clears the signal.
TEST_P(EventSemantics, WaitsTakeSignalsByResetMode) {
  const EventCase& c = GetParam();
  HANDLE event = CreateEventA(nullptr, c.manualReset, c.initialState, nullptr);
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(WaitForSingleObject(event, 0), c.firstWait);
  EXPECT_EQ(WaitForSingleObject(event, 0), c.secondWait);
  // A signal given before the wait is kept until a wait takes it.
  EXPECT_TRUE(SetEvent(event));
  EXPECT_TRUE(SetEvent(event));  // signals do not add up
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(event, 0), c.manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
  // The manual-reset rows need this for the next wait to time out. In the auto-reset rows the
  // signal is already gone, and resetting a clear event must still succeed.
  EXPECT_TRUE(ResetEvent(event));
  EXPECT_EQ(WaitForSingleObject(event, 1), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(event));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EventSemantics,
    testing::Values(EventCase{"AutoSignalled", FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
                    EventCase{"AutoClear", FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
                    EventCase{"ManualSignalled", TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
                    EventCase{"ManualClear", TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT}),
    [](const testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(Events, AnAutoResetSignalReleasesOneWaiterEach) {
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::mutex mutex;
  std::condition_variable changed;
  int released = 0;
  // The predicate is tested under the lock before sleeping, so a release counted before this call
  // is not missed. After 20 seconds it gives false instead of hanging the test.
  const auto waitFor = [&](int count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return released >= count; });
  };
  std::thread waiters[2];
  for (auto& w : waiters)
    w = std::thread([&] {
      // It does not matter whether a thread gets here before or after the SetEvent meant for it,
      // since an untaken signal is kept.
      EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
      std::lock_guard lock(mutex);
      ++released;
      changed.notify_all();
    });
  EXPECT_TRUE(SetEvent(event));
  // The second SetEvent must not come before this. Two sets in a row could merge into one signal,
  // leaving a waiter blocked for good and the join below hanging.
  ASSERT_TRUE(waitFor(1));
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // the waiter took the signal
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(released, 1);
  }
  EXPECT_TRUE(SetEvent(event));
  ASSERT_TRUE(waitFor(2));
  // Joined before the close, because the waiters use the event as well as the mutex and counter on
  // this stack frame.
  for (auto& w : waiters) w.join();
  EXPECT_TRUE(CloseHandle(event));
}

TEST(Events, ANameExistsExactlyWhileAHandleIsOpen) {
  const char* name = "InEvent";
  // If the name were already in use, the create below would open that event and ignore the state
  // asked for here.
  ASSERT_FALSE(platform::EventNameExists(name));
  HANDLE first = CreateEventA(nullptr, FALSE, TRUE, name);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(platform::EventNameExists(name));
  // The same name opens the same event, whatever mode and state are asked.
  HANDLE second = CreateEventA(nullptr, TRUE, FALSE, name);
  ASSERT_NE(second, nullptr);
  // Two handles to one event: each needs its own close, and the name goes only with the last of
  // them.
  EXPECT_NE(second, first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);  // the first's initial signal
  EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_TIMEOUT);    // auto-reset: taken
  // Set through one handle and taken through the other, which shows that the state belongs to the
  // event, not to the handle.
  EXPECT_TRUE(SetEvent(first));
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(platform::EventNameExists(name));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_FALSE(platform::EventNameExists(name));
  // Created anew, it is a new event with the state asked for.
  HANDLE third = CreateEventA(nullptr, FALSE, FALSE, name);
  EXPECT_EQ(WaitForSingleObject(third, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(CloseHandle(third));
  EXPECT_FALSE(platform::EventNameExists(name));
  EXPECT_FALSE(platform::EventNameExists(nullptr));
}

// Both are manual-reset, so the signal of a would still stand if b were the same event; the
// timeout on b shows they are separate.
TEST(Events, UnnamedEventsAreDistinct) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE b = CreateEventA(nullptr, TRUE, FALSE, "");
  EXPECT_TRUE(SetEvent(a));
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
  EXPECT_FALSE(platform::EventNameExists(""));
  EXPECT_TRUE(CloseHandle(a));
  EXPECT_TRUE(CloseHandle(b));
}
