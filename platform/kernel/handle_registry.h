// The one table that turns a handle into the object behind it, for every kind
// of handle the platform layer hands out: threads, events and global memory
// (kernel) and the wave devices (wave). A handle is an opaque number, never an
// address, drawn from one counter and never reused, so no two objects of any
// kind share a number, and a closed, made-up or wrong-kind handle is simply
// not found: no call dereferences a handle it was given.
//
// Thread-safe; every call holds the table's lock only for the look-up itself.
// Objects are held by shared_ptr: a caller that found one keeps it alive
// while it works, even if the handle is removed meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/win_types.h"

namespace platform {

// The kind of the objects of type T: a distinct address per type.
template <class T>
const void* HandleKind() {
  static const char tag = 0;
  return &tag;
}

// A new handle number, never handed out before (never 0).
std::uintptr_t NewHandleNumber();
// Makes `number` (from NewHandleNumber) a handle of `kind` for `object`.
void EnterHandle(std::uintptr_t number, const void* kind, std::shared_ptr<void> object);
// The object of that kind behind the handle, or null.
std::shared_ptr<void> FindHandleObject(const void* handle, const void* kind);
// Removes the handle if it stands for an object of that kind; returns the
// object (null when the handle is unknown or of another kind).
std::shared_ptr<void> RemoveHandleObject(const void* handle, const void* kind);

template <class T>
HANDLE AddHandle(std::shared_ptr<T> object) {
  const std::uintptr_t number = NewHandleNumber();
  EnterHandle(number, HandleKind<T>(), std::move(object));
  return reinterpret_cast<HANDLE>(number);
}
template <class T>
std::shared_ptr<T> FindHandle(const void* handle) {
  return std::static_pointer_cast<T>(FindHandleObject(handle, HandleKind<T>()));
}
template <class T>
std::shared_ptr<T> RemoveHandle(const void* handle) {
  return std::static_pointer_cast<T>(RemoveHandleObject(handle, HandleKind<T>()));
}

}  // namespace platform
