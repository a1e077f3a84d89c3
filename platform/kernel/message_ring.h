// Internal to platform/kernel: a thread's queue of messages, first in first
// out, of any length. The messages live in one ring of slots that doubles
// when full and never shrinks, so a queue in steady use (a worker taking the
// blocks its device posts) allocates and frees nothing per message.
// Not synchronised: the thread record's mutex guards it.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/kernel/kernel.h"

namespace platform::kernel {

class MessageRing {
 public:
  explicit MessageRing(std::size_t capacity = 64) : slots_(capacity) {}

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  MSG& front() { return slots_[head_]; }
  MSG& back() { return slots_[(head_ + count_ - 1) % slots_.size()]; }

  void push_back(const MSG& message) {
    if (count_ == slots_.size()) Grow();
    slots_[(head_ + count_) % slots_.size()] = message;
    ++count_;
  }
  void pop_front() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }

 private:
  // Twice the slots, the messages moved to the front in order.
  void Grow() {
    std::vector<MSG> wider(slots_.size() * 2);
    for (std::size_t i = 0; i < count_; ++i) wider[i] = slots_[(head_ + i) % slots_.size()];
    slots_.swap(wider);
    head_ = 0;
  }

  std::vector<MSG> slots_;
  std::size_t head_ = 0;   // slot of the oldest message
  std::size_t count_ = 0;  // messages waiting
};

}  // namespace platform::kernel
