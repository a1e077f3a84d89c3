// A 32-bit value that one thread writes while another reads it, without a
// lock: every load and store is whole (a relaxed atomic, plain moves on
// x86-64), so a reader sees either the old or the new value. Used for the
// playback settings and the gain-curve entries, which the user-interface
// thread writes while the capture worker reads them.
#pragma once

#include <atomic>
#include <cstdint>

template <class T>
class SharedValue {
  static_assert(sizeof(T) == 4, "shared values are single 32-bit words");

 public:
  constexpr SharedValue() noexcept : value_(T{}) {}
  constexpr SharedValue(T v) noexcept : value_(v) {}
  SharedValue(const SharedValue&) = delete;
  SharedValue& operator=(const SharedValue&) = delete;

  T load() const noexcept { return value_.load(std::memory_order_relaxed); }
  void store(T v) noexcept { value_.store(v, std::memory_order_relaxed); }
  operator T() const noexcept { return load(); }
  SharedValue& operator=(T v) noexcept {
    store(v);
    return *this;
  }

 private:
  std::atomic<T> value_;
  static_assert(std::atomic<T>::is_always_lock_free);
};

using SharedFloat = SharedValue<float>;
using SharedInt = SharedValue<std::int32_t>;
static_assert(sizeof(SharedFloat) == 4 && sizeof(SharedInt) == 4);
