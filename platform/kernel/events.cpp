// Event objects: a mutex, a condition variable and a flag with a predicate
// wait. A signal given before a wait is kept until a wait takes it; an
// auto-reset event lets exactly one wait take each signal, a manual-reset one
// stays signalled until ResetEvent. Named events are shared by name while any
// handle to them is open.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/event_object.h"
#include "platform/kernel/handle_registry.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_inspection.h"
#include "platform/kernel/thread_record.h"

namespace platform::kernel {

namespace {

struct EventNames {
  std::mutex mutex;  // guards names and every event's openHandles
  std::map<std::string, std::shared_ptr<EventObject>, std::less<>> names;
};

EventNames& Names() {
  static EventNames* names = new EventNames;
  return *names;
}

}  // namespace

void CloseEventHandle(const std::shared_ptr<EventObject>& event) {
  EventNames& n = Names();
  std::lock_guard lock(n.mutex);
  if (--event->openHandles == 0 && !event->name.empty()) n.names.erase(event->name);
}

}  // namespace platform::kernel

using platform::kernel::EventObject;

HANDLE CreateEventA(void*, BOOL manualReset, BOOL initialState, LPCSTR name) {
  const std::string eventName = name ? name : "";
  platform::kernel::EventNames& n = platform::kernel::Names();
  std::lock_guard lock(n.mutex);
  if (!eventName.empty()) {
    // An existing name opens that event; its reset mode and state stay as they are.
    if (const auto it = n.names.find(eventName); it != n.names.end()) {
      ++it->second->openHandles;
      return platform::AddHandle(it->second);
    }
  }
  auto event = std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE, eventName);
  if (!eventName.empty()) n.names.emplace(eventName, event);
  return platform::AddHandle(std::move(event));
}

BOOL SetEvent(HANDLE handle) {
  const auto event = platform::FindHandle<EventObject>(handle);
  if (!event) return FALSE;
  {
    std::lock_guard lock(event->mutex);
    event->signalled = true;
  }
  event->changed.notify_all();
  return TRUE;
}

BOOL ResetEvent(HANDLE handle) {
  const auto event = platform::FindHandle<EventObject>(handle);
  if (!event) return FALSE;
  std::lock_guard lock(event->mutex);
  event->signalled = false;
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (const auto thread = platform::FindHandle<platform::kernel::ThreadRecord>(handle))
    return platform::kernel::WaitForThreadEnd(*thread, milliseconds);
  const auto event = platform::FindHandle<EventObject>(handle);
  if (!event) return WAIT_FAILED;
  std::unique_lock lock(event->mutex);
  const auto signalled = [&] { return event->signalled; };
  if (milliseconds == INFINITE) {
    event->changed.wait(lock, signalled);
  } else if (!event->changed.wait_for(lock, std::chrono::milliseconds(milliseconds), signalled)) {
    return WAIT_TIMEOUT;
  }
  if (!event->manualReset) event->signalled = false;
  return WAIT_OBJECT_0;
}

namespace platform {

bool EventNameExists(const char* name) {
  if (name == nullptr) return false;
  kernel::EventNames& n = kernel::Names();
  std::lock_guard lock(n.mutex);
  return n.names.find(std::string_view(name)) != n.names.end();
}

long LiveThreadRecords() { return kernel::LiveThreadRecords(); }

}  // namespace platform
