// The private sound server held still: every process of it (the pid list
// that scripts/sound-server keeps in $MARNIVO_SOUND_DIR) is stopped with
// SIGSTOP for the life of a StoppedServer and continued with SIGCONT when it
// ends, whatever the test did meanwhile. Any thread.
#pragma once

#include <sys/types.h>

#include <vector>

namespace e2e {

class StoppedServer {
 public:
  StoppedServer();
  ~StoppedServer() { Continue(); }
  StoppedServer(const StoppedServer&) = delete;
  StoppedServer& operator=(const StoppedServer&) = delete;

  // Lets the server go on now (once).
  void Continue();
  // True when no server process was found (nothing was stopped).
  bool Empty() const { return pids_.empty(); }

 private:
  std::vector<pid_t> pids_;
};

}  // namespace e2e
