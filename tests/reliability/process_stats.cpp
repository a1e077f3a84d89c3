/*
 * Reads the process's own resident memory and thread count from Linux's /proc.
 */
#include "tests/reliability/process_stats.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace reliability {

long ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Past the six-character label, stol skips the padding and stops before the unit.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

int ProcessThreads() {
  int count = 0;
  std::error_code error;
  // One entry per thread.
  for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return count;
}

}  // namespace reliability
