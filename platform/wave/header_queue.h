// A FIFO of queued wave headers, linked through WAVEHDR::lpNext (the link
// belongs to the sound system while a header is queued), so that queueing a
// header never allocates. Not thread-safe: the owning device guards it.
#pragma once

#include "platform/wave/wave.h"

namespace platform {

class HeaderQueue {
 public:
  bool empty() const { return head_ == nullptr; }
  WAVEHDR* front() const { return head_; }
  void push(WAVEHDR* header) {
    header->lpNext = nullptr;
    if (tail_ != nullptr) {
      tail_->lpNext = header;
    } else {
      head_ = header;
    }
    tail_ = header;
  }
  // Unlinks the front header and clears its link; null when empty.
  WAVEHDR* pop() {
    WAVEHDR* header = head_;
    if (header != nullptr) {
      head_ = header->lpNext;
      if (head_ == nullptr) tail_ = nullptr;
      header->lpNext = nullptr;
    }
    return header;
  }

 private:
  WAVEHDR* head_ = nullptr;
  WAVEHDR* tail_ = nullptr;
};

}  // namespace platform
