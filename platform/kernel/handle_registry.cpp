#include "platform/kernel/handle_registry.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform::kernel {
namespace {

struct Registry {
  std::mutex mutex;  // guards both members
  std::uintptr_t nextHandle = 0x1000;
  std::unordered_map<std::uintptr_t, KernelObject> objects;
};

// Never destroyed: threads that outlive main may still close or look up handles
// while static destructors run.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

HANDLE AddHandle(KernelObject object) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const std::uintptr_t value = r.nextHandle;
  r.nextHandle += 0x10;
  r.objects.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

template <class T>
std::shared_ptr<T> FindHandle(HANDLE handle) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  const auto it = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == r.objects.end()) return nullptr;
  if (const auto* object = std::get_if<std::shared_ptr<T>>(&it->second)) return *object;
  return nullptr;
}

template <class T>
std::shared_ptr<T> RemoveHandle(HANDLE handle) {
  Registry& r = TheRegistry();
  std::shared_ptr<T> found;
  {
    std::lock_guard lock(r.mutex);
    const auto it = r.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == r.objects.end()) return nullptr;
    const auto* object = std::get_if<std::shared_ptr<T>>(&it->second);
    if (object == nullptr) return nullptr;
    found = *object;
    r.objects.erase(it);
  }
  return found;
}

template std::shared_ptr<ThreadRecord> FindHandle<ThreadRecord>(HANDLE);
template std::shared_ptr<EventObject> FindHandle<EventObject>(HANDLE);
template std::shared_ptr<GlobalBlock> FindHandle<GlobalBlock>(HANDLE);
template std::shared_ptr<ThreadRecord> RemoveHandle<ThreadRecord>(HANDLE);
template std::shared_ptr<EventObject> RemoveHandle<EventObject>(HANDLE);
template std::shared_ptr<GlobalBlock> RemoveHandle<GlobalBlock>(HANDLE);

}  // namespace platform::kernel
