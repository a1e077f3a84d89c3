#include "platform/kernel/handle_registry.h"

#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct Entry {
  const void* kind;
  std::shared_ptr<void> object;
};

struct Registry {
  std::mutex mutex;  // guards both members
  std::uintptr_t nextHandle = 0x1000;
  std::unordered_map<std::uintptr_t, Entry> objects;
};

// Never destroyed: threads that outlive main may still close or look up handles
// while static destructors run.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

std::uintptr_t NewHandleNumber() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const std::uintptr_t value = r.nextHandle;
  r.nextHandle += 0x10;
  return value;
}

void EnterHandle(std::uintptr_t number, const void* kind, std::shared_ptr<void> object) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.objects.insert_or_assign(number, Entry{kind, std::move(object)});
}

std::shared_ptr<void> FindHandleObject(const void* handle, const void* kind) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == r.objects.end() || it->second.kind != kind) return nullptr;
  return it->second.object;
}

std::shared_ptr<void> RemoveHandleObject(const void* handle, const void* kind) {
  Registry& r = TheRegistry();
  std::shared_ptr<void> found;
  {
    std::lock_guard lock(r.mutex);
    const auto it = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == r.objects.end() || it->second.kind != kind) return nullptr;
    found = std::move(it->second.object);
    r.objects.erase(it);
  }
  return found;  // released outside the lock: a destructor may take handles
}

}  // namespace platform
