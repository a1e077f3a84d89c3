/*
 * Hands out thread ids and keeps the table that finds a thread's record by id. A thread made by
 * CreateThread has its record entered by NewCreatedThread and takes it over in AdoptCurrentThread;
 * any other thread makes its own on its first CurrentThread call. The thread-local Current then
 * holds a reference, so later calls take no lock. ForgetThread only ends the look-up by id: the
 * record lives until its last reference goes.
 */
#include "platform/kernel/thread_record.h"

#include <atomic>
#include <unordered_map>

namespace platform::kernel {
namespace {

std::atomic<DWORD> NextThreadId{1};
std::atomic<long> RecordCount{0};

struct ThreadTable {
  std::mutex mutex;  // guards threads
  std::unordered_map<DWORD, std::shared_ptr<ThreadRecord>> threads;
};

// Never destroyed: threads may still end while static destructors run.
ThreadTable& Table() {
  static ThreadTable* table = new ThreadTable;
  return *table;
}

// The calling thread's identity. A thread not made by CreateThread drops its
// record from the table when it exits.
struct CurrentIdentity {
  DWORD id = 0;
  std::shared_ptr<ThreadRecord> record;
  ~CurrentIdentity() {
    if (record && !record->created) ForgetThread(id);
  }
};
thread_local CurrentIdentity Current;

DWORD CurrentId() {
  // Id 0 means none yet. GetCurrentThreadId can assign an id without making a record;
  // CurrentThread later builds the record under that same id.
  if (Current.id == 0) Current.id = NextThreadId.fetch_add(1, std::memory_order_relaxed);
  return Current.id;
}

}  // namespace

ThreadRecord::ThreadRecord(DWORD threadId, bool isCreated)
    : id(threadId), created(isCreated), state(isCreated ? ThreadState::NotStarted : ThreadState::Running) {
  if (created) RecordCount.fetch_add(1, std::memory_order_relaxed);
}

ThreadRecord::~ThreadRecord() {
  if (created) RecordCount.fetch_sub(1, std::memory_order_relaxed);
}

std::shared_ptr<ThreadRecord> FindThread(DWORD id) {
  ThreadTable& t = Table();
  std::lock_guard lock(t.mutex);
  const auto it = t.threads.find(id);
  return it == t.threads.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadRecord> CurrentThread() {
  if (!Current.record) {
    auto record = std::make_shared<ThreadRecord>(CurrentId(), false);
    ThreadTable& t = Table();
    std::lock_guard lock(t.mutex);
    t.threads.emplace(record->id, record);
    Current.record = std::move(record);
  }
  return Current.record;
}

std::shared_ptr<ThreadRecord> NewCreatedThread() {
  auto record = std::make_shared<ThreadRecord>(NextThreadId.fetch_add(1, std::memory_order_relaxed), true);
  ThreadTable& t = Table();
  std::lock_guard lock(t.mutex);
  t.threads.emplace(record->id, record);
  return record;
}

// Must run before the thread's routine: otherwise CurrentThread would make a second record under a
// new id, and messages posted to the created id would never reach the thread.
void AdoptCurrentThread(const std::shared_ptr<ThreadRecord>& record) {
  Current.id = record->id;
  Current.record = record;
}

void ForgetThread(DWORD id) {
  std::shared_ptr<ThreadRecord> dropped;  // released after the lock
  ThreadTable& t = Table();
  std::lock_guard lock(t.mutex);
  const auto it = t.threads.find(id);
  if (it == t.threads.end()) return;
  dropped = std::move(it->second);
  t.threads.erase(it);
}

long LiveThreadRecords() { return RecordCount.load(std::memory_order_relaxed); }

}  // namespace platform::kernel

DWORD GetCurrentThreadId() { return platform::kernel::CurrentId(); }
