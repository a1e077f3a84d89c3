/*
 * One thread sleeps until a step is armed and then until its deadline, woken to look again by each
 * change made under the mutex.
 */
#include "tests/reliability/watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace reliability {

Watchdog::Watchdog() : thread_([this] { Watch(); }) {}

Watchdog::~Watchdog() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void Watchdog::Arm(std::string step, int cycle, std::chrono::milliseconds deadline) {
  {
    std::lock_guard lock(mutex_);
    step_ = std::move(step);
    cycle_ = cycle;
    due_ = std::chrono::steady_clock::now() + deadline;
    armed_ = true;
  }
  changed_.notify_all();
}

void Watchdog::Disarm() {
  {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }
  changed_.notify_all();
}

void Watchdog::Watch() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    const auto due = due_;
    // A timeout alone proves no hang: the step may have been disarmed or replaced before the lock
    // was retaken.
    if (changed_.wait_until(lock, due) == std::cv_status::timeout && armed_ && due_ == due && !quit_) {
      std::fprintf(stderr, "WATCHDOG: %s of cycle %d did not return within its deadline: the program hangs\n",
                   step_.c_str(), cycle_);
      std::fflush(stderr);
      // _Exit runs no destructors or exit handlers, which could wait on the hung thread.
      std::_Exit(1);
    }
  }
}

}  // namespace reliability
