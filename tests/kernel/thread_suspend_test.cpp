// Counted suspension with the safe point in GetMessageA, and ending a
// suspended worker.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/kernel/thread_end.h"
#include "platform/kernel/ui_thread.h"
#include "pump_worker.h"

using kernel_test::kCallUi;
using kernel_test::kNote;
using kernel_test::PumpWorker;

TEST(ThreadSuspend, CountsReturnThePreviousCount) {
  PumpWorker worker;  // created suspended: count 1
  EXPECT_EQ(SuspendThread(worker.handle()), 1u);
  EXPECT_EQ(SuspendThread(worker.handle()), 2u);
  EXPECT_EQ(ResumeThread(worker.handle()), 3u);
  EXPECT_EQ(ResumeThread(worker.handle()), 2u);
  EXPECT_EQ(ResumeThread(worker.handle()), 1u);  // runs now
  EXPECT_EQ(ResumeThread(worker.handle()), 0u);  // not suspended: stays 0
  EXPECT_EQ(SuspendThread(worker.handle()), 0u);
  EXPECT_EQ(ResumeThread(worker.handle()), 1u);
}

TEST(ThreadSuspend, MessagesPostedWhileParkedComeInOrderAfterResume) {
  PumpWorker worker(0);
  ASSERT_TRUE(worker.Post(kNote, 1));
  ASSERT_TRUE(worker.WaitHandled(1));
  EXPECT_EQ(SuspendThread(worker.handle()), 0u);
  for (WPARAM i = 2; i <= 20; ++i) ASSERT_TRUE(worker.Post(kNote, i));
  EXPECT_EQ(worker.Handled().size(), 1u);
  EXPECT_EQ(ResumeThread(worker.handle()), 1u);
  ASSERT_TRUE(worker.WaitHandled(20));
  std::vector<WPARAM> expected;
  for (WPARAM i = 1; i <= 20; ++i) expected.push_back(i);
  EXPECT_EQ(worker.Handled(), expected);
}

// A parked worker that is ended leaves without taking its queue, so what it
// handled is exactly what it had handled before it parked.
TEST(ThreadSuspend, ParkedWorkerHandlesNothingAndTwoSuspendsNeedTwoResumes) {
  PumpWorker worker(0);
  ASSERT_TRUE(worker.Post(kNote, 1));
  ASSERT_TRUE(worker.WaitHandled(1));
  EXPECT_EQ(SuspendThread(worker.handle()), 0u);
  EXPECT_EQ(SuspendThread(worker.handle()), 1u);
  ASSERT_TRUE(worker.Post(kNote, 2));
  ASSERT_TRUE(worker.Post(kNote, 3));
  EXPECT_EQ(ResumeThread(worker.handle()), 2u);  // still suspended once
  EXPECT_TRUE(platform::EndSuspendedThread(worker.handle()));
  EXPECT_TRUE(worker.WaitEnded());
  EXPECT_EQ(worker.Handled(), (std::vector<WPARAM>{1}));
}

TEST(ThreadSuspend, SuspendingItselfIsRefused) {
  struct Self {
    HANDLE handle = nullptr;
    std::atomic<DWORD> result{0};
  } self;
  HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  static HANDLE started;
  started = event;
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* s = static_cast<Self*>(p);
        WaitForSingleObject(started, INFINITE);
        s->result = SuspendThread(s->handle);
        return 0;
      },
      &self, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(thread, nullptr);
  self.handle = thread;
  SetEvent(event);
  ResumeThread(thread);
  ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(self.result.load(), 0xFFFFFFFFu);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_TRUE(CloseHandle(event));
}

// The worker is inside a call to the user-interface thread when that thread
// suspends it: SuspendThread serves the call, and the worker parks at its next
// GetMessageA, before the message after the call.
TEST(ThreadSuspend, SuspendServesTheWorkersCallToTheUiThread) {
  platform::RegisterUiThread();
  PumpWorker worker(0);
  ASSERT_TRUE(worker.Post(kCallUi, 5));
  ASSERT_TRUE(worker.WaitCallingUi(1));
  EXPECT_EQ(SuspendThread(worker.handle()), 0u);
  EXPECT_EQ(worker.UiCallThread(), GetCurrentThreadId());
  EXPECT_EQ(worker.Handled(), (std::vector<WPARAM>{5}));

  ASSERT_TRUE(worker.Post(kNote, 6));
  ASSERT_TRUE(worker.Post(kCallUi, 7));
  ASSERT_TRUE(worker.Post(kNote, 8));
  EXPECT_EQ(ResumeThread(worker.handle()), 1u);
  ASSERT_TRUE(worker.WaitCallingUi(2));
  EXPECT_EQ(SuspendThread(worker.handle()), 0u);
  EXPECT_EQ(worker.Handled(), (std::vector<WPARAM>{5, 6, 7}));
  // Ended while parked: 8 is never handled.
  EXPECT_TRUE(platform::EndSuspendedThread(worker.handle()));
  EXPECT_EQ(worker.Handled(), (std::vector<WPARAM>{5, 6, 7}));
}

TEST(ThreadSuspend, SuspendOfAThreadThatNeverRanReturnsAtOnce) {
  PumpWorker worker;
  EXPECT_EQ(SuspendThread(worker.handle()), 1u);
  EXPECT_FALSE(worker.RoutineRan());
}

TEST(ThreadSuspend, EndingANeverStartedThreadNeverRunsItsRoutine) {
  const long before = platform::LiveThreadRecords();
  {
    PumpWorker worker;
    ASSERT_TRUE(worker.Post(kNote, 1));
    EXPECT_TRUE(platform::EndSuspendedThread(worker.handle()));
    EXPECT_FALSE(worker.RoutineRan());
    // Ended: it takes no more messages and cannot be started.
    EXPECT_FALSE(worker.Post(kNote, 2));
    ResumeThread(worker.handle());
    EXPECT_EQ(WaitForSingleObject(worker.handle(), 0), WAIT_OBJECT_0);
    EXPECT_FALSE(worker.RoutineRan());
  }
  EXPECT_EQ(platform::LiveThreadRecords(), before);
}

TEST(ThreadSuspend, EndingARunningWorkerEndsItsLoop) {
  PumpWorker worker(0);
  ASSERT_TRUE(worker.Post(kNote, 1));
  ASSERT_TRUE(worker.WaitHandled(1));
  EXPECT_TRUE(platform::EndSuspendedThread(worker.handle()));
  EXPECT_TRUE(worker.WaitEnded());
}

TEST(ThreadSuspend, RecordsAreFreedOnceEndedAndClosed) {
  const long before = platform::LiveThreadRecords();
  {
    PumpWorker parked(0);
    PumpWorker neverRan;
    SuspendThread(parked.handle());
  }
  EXPECT_EQ(platform::LiveThreadRecords(), before);
  // Closing a never-started thread's handle ends it: nothing could resume it.
  HANDLE orphan = CreateThread(nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(orphan, nullptr);
  EXPECT_TRUE(CloseHandle(orphan));
  EXPECT_EQ(platform::LiveThreadRecords(), before);
  // A running thread whose handle is closed frees its record when it ends.
  DWORD id = 0;
  HANDLE running = CreateThread(
      nullptr, 0,
      [](LPVOID) -> DWORD {
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        }
        return 0;
      },
      nullptr, 0, &id);
  ASSERT_NE(running, nullptr);
  EXPECT_TRUE(CloseHandle(running));
  EXPECT_TRUE(PostThreadMessageA(id, WM_QUIT, 0, 0));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (platform::LiveThreadRecords() != before && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(platform::LiveThreadRecords(), before);
}

TEST(ThreadSuspend, PriorityIsBestEffortAndKeptForAThreadThatHasNotStarted) {
  PumpWorker worker;
  EXPECT_TRUE(SetThreadPriority(worker.handle(), THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(ResumeThread(worker.handle()), 1u);
  ASSERT_TRUE(worker.Post(kNote, 1));
  ASSERT_TRUE(worker.WaitHandled(1));
  // Without privileges this may fail; it must not disturb the thread.
  SetThreadPriority(worker.handle(), THREAD_PRIORITY_TIME_CRITICAL);
  SetThreadPriority(worker.handle(), THREAD_PRIORITY_NORMAL);
  ASSERT_TRUE(worker.Post(kNote, 2));
  ASSERT_TRUE(worker.WaitHandled(2));
}

TEST(ThreadSuspend, EndingAWorkerThatWaitsOnTheUiThreadServesItsCall) {
  platform::RegisterUiThread();
  PumpWorker worker(0);
  ASSERT_TRUE(worker.Post(kCallUi, 1));
  ASSERT_TRUE(worker.Post(kNote, 2));
  ASSERT_TRUE(worker.WaitCallingUi(1));
  EXPECT_TRUE(platform::EndSuspendedThread(worker.handle()));
  EXPECT_EQ(worker.UiCallThread(), GetCurrentThreadId());
  EXPECT_EQ(worker.Handled(), (std::vector<WPARAM>{1}));  // 2 waited behind the end
}

// Several posters and repeated halts: nothing is lost, and each poster's
// messages come in the order it posted them.
TEST(ThreadSuspend, PostsFromManyThreadsSurviveRepeatedHaltsInOrder) {
  constexpr int kPosters = 4;
  constexpr WPARAM kEach = 400;
  PumpWorker worker(0);
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p)
    posters.emplace_back([&worker, p] {
      for (WPARAM i = 0; i < kEach; ++i) ASSERT_TRUE(worker.Post(kNote, p * 100000 + i));
    });
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(SuspendThread(worker.handle()), 0u);
    EXPECT_EQ(ResumeThread(worker.handle()), 1u);
  }
  for (auto& t : posters) t.join();
  ASSERT_TRUE(worker.WaitHandled(kPosters * kEach));
  std::vector<WPARAM> next(kPosters, 0);
  for (WPARAM value : worker.Handled()) {
    const int poster = static_cast<int>(value / 100000);
    ASSERT_EQ(value % 100000, next[poster]) << "poster " << poster;
    ++next[poster];
  }
}
