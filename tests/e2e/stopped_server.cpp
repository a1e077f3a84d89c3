#include "tests/e2e/stopped_server.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace e2e {

StoppedServer::StoppedServer() {
  const char* dir = std::getenv("MARNIVO_SOUND_DIR");
  if (dir == nullptr) return;
  std::ifstream in(std::string(dir) + "/pids");
  long pid = 0;
  std::string name;
  while (in >> pid >> name) pids_.push_back(static_cast<pid_t>(pid));
  for (pid_t p : pids_) ::kill(p, SIGSTOP);
}

void StoppedServer::Continue() {
  for (pid_t p : pids_) ::kill(p, SIGCONT);
  pids_.clear();
}

}  // namespace e2e
