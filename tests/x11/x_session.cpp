#include "tests/x11/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

extern char** environ;

namespace desktop {
namespace {

// Starts a program in the background; its pid, or -1. Descriptors without
// close-on-exec (the -displayfd pipe's write end) stay open in the child.
int Spawn(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The children's chatter goes nowhere; the tests report what matters.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : static_cast<int>(pid);
}

void End(int& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

}  // namespace

int Run(const std::vector<std::string>& arguments, std::string* output) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string text;
  if (!failed) {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  if (failed) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool XDoTool(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{"xdotool"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Run(command) == 0;
}

bool Screenshot(const std::string& pngPath) {
  std::filesystem::create_directories(std::filesystem::path(pngPath).parent_path());
  return Run({"import", "-window", "root", pngPath}) == 0;
}

bool XSession::Start(std::string* error) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) {
    *error = "no pipe for -displayfd";
    return false;
  }
  // Only the write end goes to the server (the read end is closed on exec).
  ::fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
  serverPid_ = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1366x768x24",
                      "-nolisten", "tcp", "-noreset"});
  ::close(pipeFds[1]);
  if (serverPid_ < 0) {
    ::close(pipeFds[0]);
    *error = "Xvfb could not be started (is xvfb installed?)";
    return false;
  }
  // The server writes its display number once it accepts connections.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (::poll(&readable, 1, 100) <= 0) continue;
    char buffer[32];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    number.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  if (number.find('\n') == std::string::npos) {
    *error = "Xvfb did not report its display";
    Stop();
    return false;
  }
  display_ = std::string(":").append(number, 0, number.find('\n'));
  ::setenv("DISPLAY", display_.c_str(), 1);
  managerPid_ = Spawn({"openbox", "--sm-disable"});
  if (managerPid_ < 0) {
    *error = "openbox could not be started (is openbox installed?)";
    Stop();
    return false;
  }
  // The window manager is up once it has published its check window and the
  // work area.
  while (std::chrono::steady_clock::now() < deadline) {
    std::string out;
    if (Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}, &out) == 0 &&
        out.find("window id") != std::string::npos && out.find("_NET_WORKAREA(CARDINAL)") != std::string::npos) {
      // The first key from the synthetic keyboard makes the server take that
      // keyboard's map (a MappingNotify), and the window manager drops and
      // grabs its key bindings again: a binding pressed meanwhile (Alt+F4)
      // reaches the focused window instead. One harmless key now, and time
      // for the window manager to grab again, keeps that out of the tests.
      if (!XDoTool({"key", "Shift_L"})) {
        *error = "xdotool could not press a key on " + display_;
        Stop();
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *error = "openbox did not come up on " + display_;
  Stop();
  return false;
}

void XSession::Stop() {
  End(managerPid_);
  End(serverPid_);
}

}  // namespace desktop
