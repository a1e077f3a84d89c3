// Internal to platform/kernel: the table that turns a HANDLE into the object
// behind it. A handle is an opaque number, never an address, and is never
// reused, so a closed or made-up handle is simply not found: no call
// dereferences a handle it was given. Thread-safe; every call holds the table's
// lock only for the look-up itself.
#pragma once

#include <memory>
#include <variant>

#include "platform/win_types.h"

namespace platform::kernel {

struct ThreadRecord;
struct EventObject;
struct GlobalBlock;

using KernelObject = std::variant<std::shared_ptr<ThreadRecord>, std::shared_ptr<EventObject>,
                                  std::shared_ptr<GlobalBlock>>;

// Enters the object under a new handle.
HANDLE AddHandle(KernelObject object);
// The object of that kind behind the handle, or null.
template <class T>
std::shared_ptr<T> FindHandle(HANDLE handle);
// Removes the handle if it stands for an object of that kind; returns the object
// (null when the handle is unknown or of another kind).
template <class T>
std::shared_ptr<T> RemoveHandle(HANDLE handle);

}  // namespace platform::kernel
