// Internal to platform/kernel: the object behind an event handle. Several
// handles may stand for one named event; the names table counts them.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace platform::kernel {

struct EventObject {
  EventObject(bool manual, bool initial, std::string eventName)
      : manualReset(manual), signalled(initial), name(std::move(eventName)) {}
  const bool manualReset;
  std::mutex mutex;  // guards signalled
  std::condition_variable changed;
  bool signalled;
  const std::string name;  // empty for an unnamed event
  int openHandles = 1;     // guarded by the names table's mutex (events.cpp)
};

// CloseHandle of an event handle: the name goes with the last handle.
void CloseEventHandle(const std::shared_ptr<EventObject>& event);

}  // namespace platform::kernel
