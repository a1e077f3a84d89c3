#include "tests/e2e/lab_environment.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace e2e {

void SetUpLabEnvironment(const char* xdgRuntimeDir) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    mkdir(xdgRuntimeDir, 0700);
    setenv("XDG_RUNTIME_DIR", xdgRuntimeDir, 1);
  }
  if (const char* dir = getenv("MARNIVO_SOUND_DIR"); dir != nullptr && *dir != '\0') {
    setenv("PULSE_SERVER", (std::string("unix:") + dir + "/pulse/native").c_str(), 1);
    setenv("PULSE_COOKIE", (std::string(dir) + "/pulse/cookie").c_str(), 1);
  }
}

std::string DescribeSoundServer() {
  std::string description;
  FILE* pipe = popen("pactl info 2>&1", "r");
  if (pipe == nullptr) return "pactl not available";
  char line[512];
  while (fgets(line, sizeof line, pipe) != nullptr) {
    const std::string text(line);
    if (text.rfind("Server Name", 0) == 0 || text.rfind("Default Sample ", 0) == 0 ||
        text.rfind("Connection failure", 0) == 0) {
      description += text;
    }
  }
  pclose(pipe);
  return description;
}

}  // namespace e2e
