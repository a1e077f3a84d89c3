// Calls posted to the user-interface thread without waiting (PostUiCall):
// the poster goes on at once, the call runs later on the user-interface
// thread, a node still queued is not queued twice, and a post wakes a
// GetMessageA that waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"

namespace {

constexpr UINT kDone = WM_USER + 31;

struct Runs {
  std::vector<DWORD> threads;  // the thread of each run
};

void RecordRun(void* context) { static_cast<Runs*>(context)->threads.push_back(GetCurrentThreadId()); }

}  // namespace

TEST(PostedUiCalls, ThePosterDoesNotWaitAndTheCallRunsLaterOnTheUiThread) {
  platform::RegisterUiThread();
  const DWORD ui = GetCurrentThreadId();
  Runs runs;
  platform::PostedUiCall call{&RecordRun, &runs};
  std::atomic<bool> posted{false};
  // The user-interface thread serves nothing until the worker has returned:
  // a poster that waited would never return.
  std::thread worker([&] { posted = platform::PostUiCall(&call); });
  worker.join();
  EXPECT_TRUE(posted);
  EXPECT_TRUE(runs.threads.empty());
  EXPECT_EQ(platform::ServeUiCalls(), 1);
  ASSERT_EQ(runs.threads.size(), 1u);
  EXPECT_EQ(runs.threads[0], ui);
  EXPECT_EQ(platform::ServeUiCalls(), 0);  // once per post
}

TEST(PostedUiCalls, ANodeStillQueuedIsNotQueuedAgainAndMayBePostedOnceItRan) {
  platform::RegisterUiThread();
  Runs runs;
  platform::PostedUiCall call{&RecordRun, &runs};
  std::thread worker([&] {
    EXPECT_TRUE(platform::PostUiCall(&call));
    EXPECT_FALSE(platform::PostUiCall(&call));
  });
  worker.join();
  EXPECT_EQ(platform::ServeUiCalls(), 1);
  EXPECT_EQ(runs.threads.size(), 1u);
  std::thread again([&] { EXPECT_TRUE(platform::PostUiCall(&call)); });
  again.join();
  EXPECT_EQ(platform::ServeUiCalls(), 1);
  EXPECT_EQ(runs.threads.size(), 2u);
}

TEST(PostedUiCalls, OnTheUiThreadItselfAPostRunsAtTheNextServeNotAtOnce) {
  platform::RegisterUiThread();
  Runs runs;
  platform::PostedUiCall call{&RecordRun, &runs};
  EXPECT_TRUE(platform::PostUiCall(&call));
  EXPECT_TRUE(runs.threads.empty());
  EXPECT_EQ(platform::ServeUiCalls(), 1);
  EXPECT_EQ(runs.threads.size(), 1u);
}

namespace {

struct Chain {
  platform::PostedUiCall self;
  int runs = 0;
};

// Posts itself again once: the node is free while its call runs.
void RunTwice(void* context) {
  auto* chain = static_cast<Chain*>(context);
  if (++chain->runs == 1) {
    EXPECT_TRUE(platform::PostUiCall(&chain->self));
  }
}

}  // namespace

TEST(PostedUiCalls, ACallMayPostItsOwnNodeAgainWhileItRuns) {
  platform::RegisterUiThread();
  Chain chain;
  chain.self = {&RunTwice, &chain};
  EXPECT_TRUE(platform::PostUiCall(&chain.self));
  int served = 0;
  for (int i = 0; i < 3 && chain.runs < 2; ++i) served += platform::ServeUiCalls();
  EXPECT_EQ(chain.runs, 2);
  EXPECT_EQ(served, 2);
}

namespace {

// Runs on the user-interface thread and ends its GetMessageA with a message.
void PostDone(void* context) {
  static_cast<Runs*>(context)->threads.push_back(GetCurrentThreadId());
  PostThreadMessageA(GetCurrentThreadId(), kDone, 0, 0);
}

}  // namespace

TEST(PostedUiCalls, APostWakesAWaitingGetMessageWhichRunsTheCall) {
  platform::RegisterUiThread();
  const DWORD ui = GetCurrentThreadId();
  Runs runs;
  platform::PostedUiCall call{&PostDone, &runs};
  std::thread worker([&] { EXPECT_TRUE(platform::PostUiCall(&call)); });
  MSG message;
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
  worker.join();
  EXPECT_EQ(message.message, kDone);
  ASSERT_EQ(runs.threads.size(), 1u);
  EXPECT_EQ(runs.threads[0], ui);
}

namespace {

std::atomic<int> Wakes{0};
void CountWait() {}
void CountWake() { ++Wakes; }
LRESULT NoDispatch(const MSG*) { return 0; }

struct Step {
  std::vector<int>* order;
  int value;
};
void Note(void* context) {
  auto* step = static_cast<Step*>(context);
  step->order->push_back(step->value);
}

}  // namespace

// The wake hook tells the test when the waiting caller's call is queued.
TEST(PostedUiCalls, WaitingCallersAreServedBeforePostedCalls) {
  platform::RegisterUiThread();
  const platform::UiThreadHooks hooks{&CountWait, &CountWake, &NoDispatch};
  platform::InstallUiThreadHooks(&hooks);
  std::vector<int> order;
  Step sent{&order, 1};
  Step posted{&order, 2};
  std::thread caller([&] { platform::CallOnUiThread(&Note, &sent); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Wakes.load() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  EXPECT_EQ(Wakes.load(), 1) << "the caller's call was never queued";
  platform::PostedUiCall call{&Note, &posted};
  EXPECT_TRUE(platform::PostUiCall(&call));
  EXPECT_EQ(platform::ServeUiCalls(), 2);
  caller.join();
  platform::InstallUiThreadHooks(nullptr);
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}
