/*
 * Picks the soak length and runs blocking steps, such as the sound server's script, on a worker
 * thread while the caller waits in WaitUntil.
 */
#include "tests/reliability/reliability_support.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace reliability {

int SoakSeconds() {
  if (const char* text = std::getenv("MARNIVO_SOAK_SECONDS")) {
    const int seconds = std::atoi(text);
    // atoi gives 0 for text that is not a number, so that falls back to the default too.
    if (seconds > 0) return seconds;
  }
  return Sanitized() ? 30 : 120;
}

void RunAside(const std::function<void()>& step) {
  std::atomic<bool> done{false};
  std::thread worker([&] {
    step();
    done = true;
  });
  ui_test::WaitUntil([&] { return done.load(); }, std::chrono::hours(1));
  worker.join();
}

int SoundServer(const std::string& command) {
  const std::string line = std::string(MARNIVO_SOURCE_DIR) + "/scripts/sound-server " + command + " >/dev/null";
  int status = -1;
  RunAside([&] { status = std::system(line.c_str()); });
  return status;
}

}  // namespace reliability
