// A watchdog for long test runs: the test arms it before each step (a START,
// a STOP, a rebuild, a round trip) with a generous deadline and disarms it
// after. A step that is still armed past its deadline means a hang: the
// watchdog prints which step and cycle hung and ends the process with exit
// code 1, so that ctest reports a failure with that message instead of
// waiting for its own timeout.
//
// Threads: Arm and Disarm from any one thread at a time; the watchdog's own
// thread only reads. Not a timing check: deadlines are many times the normal
// duration of a step.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace reliability {

class Watchdog {
 public:
  Watchdog();
  ~Watchdog();
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void Arm(std::string step, int cycle, std::chrono::milliseconds deadline);
  void Disarm();

 private:
  void Watch();

  std::mutex mutex_;  // guards every member below
  std::condition_variable changed_;
  bool armed_ = false;
  bool quit_ = false;
  std::string step_;
  int cycle_ = 0;
  std::chrono::steady_clock::time_point due_;
  std::thread thread_;
};

// Disarms on leaving the scope.
class WatchedStep {
 public:
  WatchedStep(Watchdog& dog, std::string step, int cycle, std::chrono::milliseconds deadline)
      : dog_(dog) {
    dog_.Arm(std::move(step), cycle, deadline);
  }
  ~WatchedStep() { dog_.Disarm(); }

 private:
  Watchdog& dog_;
};

}  // namespace reliability
