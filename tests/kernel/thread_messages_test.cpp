// Thread message queues: order, quit, dispatch, identifiers.
#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "pump_worker.h"

using kernel_test::kNote;
using kernel_test::PumpWorker;

// Checks how messages posted by thread id reach a thread's loop, and when posting must fail. Some
// tests use PumpWorker, which pumps on a thread from CreateThread and records each wParam; others
// let a std::thread, or the test thread, call the message functions itself. Posts come out in
// order, and a quit makes GetMessageA return 0 once the messages before it are taken. A queue ends
// with its thread, so the tests that post to an ended thread first wait or join.
TEST(ThreadMessages, RunningWorkerHandlesPostsInOrderAndEndsOnQuit) {
  PumpWorker worker(0);
  ASSERT_NE(worker.handle(), nullptr);
  for (WPARAM i = 1; i <= 50; ++i) ASSERT_TRUE(worker.Post(kNote, i));
  ASSERT_TRUE(worker.Post(WM_QUIT));
  ASSERT_TRUE(worker.WaitEnded());
  std::vector<WPARAM> expected;
  for (WPARAM i = 1; i <= 50; ++i) expected.push_back(i);
  EXPECT_EQ(worker.Handled(), expected);
  // WaitEnded only tells that the pump has left its loop; the thread may still be returning. This
  // wait on the handle is what makes the failing post below certain.
  EXPECT_EQ(WaitForSingleObject(worker.handle(), INFINITE), WAIT_OBJECT_0);
  // An ended thread takes no more messages.
  EXPECT_FALSE(worker.Post(kNote, 99));
}

TEST(ThreadMessages, SuspendedWorkerHasAQueueFromBirth) {
  // Suspended by default, so both posts arrive before the routine has run at all.
  PumpWorker worker;
  ASSERT_TRUE(worker.Post(kNote, 7));
  ASSERT_TRUE(worker.Post(kNote, 8));
  // The result is the suspend count before the call: 1 from the suspended creation.
  EXPECT_EQ(ResumeThread(worker.handle()), 1u);
  ASSERT_TRUE(worker.WaitHandled(2));
  EXPECT_EQ(worker.Handled(), (std::vector<WPARAM>{7, 8}));
}

TEST(ThreadMessages, PostQuitMessageEndsTheCallersOwnLoopAfterItsQueue) {
  // Runs on a thread of its own, so that a quit left over after a failed assertion goes away with
  // it and cannot end a loop in another test.
  std::thread other([] {
    ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), kNote, 1, 2));
    // Asked for while the note is still queued, yet the note comes out first; the exit code then
    // arrives as the wParam of WM_QUIT.
    PostQuitMessage(42);
    MSG message;
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, kNote);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, 2);
    EXPECT_EQ(message.hwnd, nullptr);
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 42u);
    // Taken once: a later quit comes from a later call.
    PostQuitMessage(3);
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.wParam, 3u);
  });
  other.join();
}

// The result is -1, not 0, so a loop that only tests for nonzero would go on; PumpWorker tests for
// greater than 0.
TEST(ThreadMessages, GetMessageWithoutMessageStructureIsAnError) {
  EXPECT_EQ(GetMessageA(nullptr, nullptr, 0, 0), -1);
}

TEST(ThreadMessages, PostingToAnUnknownThreadFails) {
  EXPECT_FALSE(PostThreadMessageA(0, kNote, 0, 0));
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0u, kNote, 0, 0));
}

TEST(ThreadMessages, DispatchDropsThreadMessagesWithoutWindowSystem) {
  MSG message{};
  message.message = kNote;
  EXPECT_EQ(TranslateMessage(&message), FALSE);
  EXPECT_EQ(DispatchMessageA(&message), 0);
  EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST(ThreadMessages, ThreadIdsAreNonzeroUniqueAndStable) {
  std::set<DWORD> ids{GetCurrentThreadId()};
  EXPECT_NE(GetCurrentThreadId(), 0u);
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  std::vector<std::thread> threads;
  std::vector<DWORD> seen(8);
  // Each thread writes only its own element of a vector already at full size, so no lock is
  // needed; the joins come before the reading.
  for (int i = 0; i < 8; ++i) threads.emplace_back([&seen, i] { seen[i] = GetCurrentThreadId(); });
  for (auto& t : threads) t.join();
  for (DWORD id : seen) {
    EXPECT_NE(id, 0u);
    // insert gives false for a duplicate. Some threads may end before others start, so this also
    // demands that an ended thread's id is not handed out again.
    EXPECT_TRUE(ids.insert(id).second) << id;
  }
  PumpWorker worker;
  EXPECT_TRUE(ids.insert(worker.id()).second);
}

TEST(ThreadMessages, ForeignThreadQueueGoesWithTheThread) {
  DWORD id = 0;
  std::thread other([&id] {
    id = GetCurrentThreadId();
    MSG message;
    // Posting to itself and taking the message proves nothing by itself, but it makes the thread
    // use its queue before ending, so the post after the join is aimed at a queue that once
    // existed.
    PostThreadMessageA(id, kNote, 0, 0);
    GetMessageA(&message, nullptr, 0, 0);
  });
  other.join();
  EXPECT_FALSE(PostThreadMessageA(id, kNote, 0, 0));
}
