// Calls sent to the user-interface thread, and its GetMessageA with and
// without the window system's hooks.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "pump_worker.h"

namespace {

struct CallRecord {
  DWORD thread = 0;
  int runs = 0;
};

// Runs as the body of a queued call, so the stored id tells which thread served it and the count
// shows that it ran exactly once.
void Record(void* context) {
  auto* record = static_cast<CallRecord*>(context);
  record->thread = GetCurrentThreadId();
  ++record->runs;
}

}  // namespace

TEST(UiCalls, OnTheUiThreadItselfACallRunsAtOnce) {
  platform::RegisterUiThread();
  EXPECT_TRUE(platform::IsUiThread());
  EXPECT_EQ(platform::UiThreadId(), GetCurrentThreadId());
  CallRecord record;
  platform::CallOnUiThread(&Record, &record);
  EXPECT_EQ(record.runs, 1);
  EXPECT_EQ(record.thread, GetCurrentThreadId());
  // Zero shows that the direct call left nothing behind in the queue.
  EXPECT_EQ(platform::ServeUiCalls(), 0);
}

TEST(UiCalls, GetMessageServesCallsFromWorkersWhileItWaits) {
  platform::RegisterUiThread();
  const DWORD ui = GetCurrentThreadId();
  // Sized before the threads start, so the references they hold to its elements stay valid.
  std::vector<CallRecord> records(4);
  std::vector<std::thread> workers;
  for (auto& record : records)
    workers.emplace_back([&record, ui] {
      EXPECT_FALSE(platform::IsUiThread());
      EXPECT_EQ(platform::ServeUiCalls(), 0);  // only the user-interface thread serves
      platform::CallOnUiThread(&Record, &record);
      EXPECT_EQ(record.runs, 1);  // returned only after it ran
      // Posted only after the worker's own call has returned, so receiving all four notes below
      // means that GetMessageA served all four calls.
      PostThreadMessageA(ui, kernel_test::kNote, 0, 0);
    });
  MSG message;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
    EXPECT_EQ(message.message, kernel_test::kNote);
  }
  for (auto& w : workers) w.join();
  for (const auto& record : records) EXPECT_EQ(record.thread, ui);
}

namespace {

// Stand-in for the window system: wait() sleeps until wake(), dispatch()
// records the window message it was given.
struct FakeWindowSystem {
  std::mutex mutex;
  std::condition_variable woken;
  // Remembers a wake that comes before the wait, which then returns at once. Several wakes before
  // one wait count as one.
  bool pendingWake = false;
  int waits = 0;
  int wakes = 0;
  std::vector<UINT> dispatched;
};
// The hooks take no context argument and reach their state through this pointer, so it is set
// before they are installed and cleared only after they are removed.
FakeWindowSystem* Fake = nullptr;

void FakeWait() {
  std::unique_lock lock(Fake->mutex);
  ++Fake->waits;
  // The predicate keeps a spurious wakeup from ending the wait.
  Fake->woken.wait(lock, [] { return Fake->pendingWake; });
  Fake->pendingWake = false;
}
void FakeWake() {
  {
    std::lock_guard lock(Fake->mutex);
    ++Fake->wakes;
    Fake->pendingWake = true;
  }
  Fake->woken.notify_all();
}
LRESULT FakeDispatch(const MSG* message) {
  std::lock_guard lock(Fake->mutex);
  Fake->dispatched.push_back(message->message);
  // A recognisable nonzero result: the test expects 17 from DispatchMessageA for a window message
  // and 0 for a thread message.
  return 17;
}

}  // namespace

TEST(UiCalls, WithHooksGetMessageWaitsInTheWindowSystemAndIsWokenByPostsAndCalls) {
  platform::RegisterUiThread();
  FakeWindowSystem fake;
  Fake = &fake;
  const platform::UiThreadHooks hooks{&FakeWait, &FakeWake, &FakeDispatch};
  platform::InstallUiThreadHooks(&hooks);
  const DWORD ui = GetCurrentThreadId();
  const HWND window = reinterpret_cast<HWND>(0x5000);

  CallRecord record;
  // The worker blocks in its call before it posts, so the single GetMessageA below has to run the
  // call first and then return the posted message.
  std::thread worker([&] {
    platform::CallOnUiThread(&Record, &record);
    MSG posted{};
    posted.hwnd = window;
    posted.message = WM_USER + 9;
    EXPECT_TRUE(platform::PostToThreadQueue(ui, posted));
  });
  MSG message;
  ASSERT_EQ(GetMessageA(&message, nullptr, 0, 0), TRUE);
  worker.join();
  EXPECT_EQ(record.thread, ui);
  EXPECT_EQ(message.hwnd, window);
  EXPECT_EQ(message.message, WM_USER + 9u);
  EXPECT_EQ(DispatchMessageA(&message), 17);
  MSG threadMessage{};
  threadMessage.message = WM_USER + 10;
  EXPECT_EQ(DispatchMessageA(&threadMessage), 0);  // thread messages are dropped
  PostQuitMessage(0);
  EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
  platform::InstallUiThreadHooks(nullptr);
  {
    std::lock_guard lock(fake.mutex);
    EXPECT_GE(fake.wakes, 2);  // the call and the post
    EXPECT_EQ(fake.dispatched, (std::vector<UINT>{WM_USER + 9}));
  }
  Fake = nullptr;
}

TEST(UiCalls, WithoutAUiThreadACallRunsOnTheCaller) {
  // In a process of its own (ctest runs each test alone) no thread has
  // registered; run only then.
  if (platform::UiThreadId() != 0) GTEST_SKIP() << "a user-interface thread is registered in this process";
  CallRecord record;
  // Called from a second thread, so that running on the caller can be told apart from running on
  // the test's thread.
  std::thread worker([&] { platform::CallOnUiThread(&Record, &record); });
  worker.join();
  EXPECT_EQ(record.runs, 1);
  EXPECT_NE(record.thread, GetCurrentThreadId());
}

// The wake hook is called once a call is queued, so the test knows both wait
// before it serves them.
TEST(UiCalls, ServeRunsQueuedCallsOldestFirst) {
  platform::RegisterUiThread();
  FakeWindowSystem fake;
  Fake = &fake;
  const platform::UiThreadHooks hooks{&FakeWait, &FakeWake, &FakeDispatch};
  platform::InstallUiThreadHooks(&hooks);
  struct Caller {
    std::vector<int>* ran;
    int value;
  };
  std::vector<int> ran;
  Caller callers[] = {{&ran, 1}, {&ran, 2}, {&ran, 3}};
  const auto run = [](void* p) {
    auto* caller = static_cast<Caller*>(p);
    caller->ran->push_back(caller->value);
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    // CallOnUiThread blocks until its call is served, so three calls can only wait together if
    // each has its own thread.
    threads.emplace_back([&, i] { platform::CallOnUiThread(run, &callers[i]); });
    std::unique_lock lock(fake.mutex);
    // Waiting for wake i + 1 before the next thread starts fixes the queue order as 1, 2, 3. The
    // predicate is tested first, so a wake that has already happened is not missed.
    ASSERT_TRUE(fake.woken.wait_for(lock, std::chrono::seconds(20), [&] { return fake.wakes == i + 1; }));
  }
  // All three calls run on this thread, one after another, so they can append to the vector
  // without a lock.
  EXPECT_EQ(platform::ServeUiCalls(), 3);
  // Joining before the calls are served would deadlock, as the callers are still blocked.
  for (auto& t : threads) t.join();
  platform::InstallUiThreadHooks(nullptr);
  Fake = nullptr;
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}
