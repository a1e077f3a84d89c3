// The real program entry (command line, display check, end signals, routing)
// with a scripted user in place of a person, run as a child process by the
// desktop tests.
//
// The user presses START, raises the left 1000 Hz band to +12 dB and prints
// "streaming". Then it reads commands on stdin, one a line: "quit" (the Quit
// button), "exit" (File > Exit), "close" (the close box). An end signal or the
// end of stdin also ends the run. Message boxes are printed on stdout as
// "box: <caption>: <text>" and answered with OK.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/window/test_observers.h"
#include "platform/window/window.h"
#include "tests/e2e/program_driver.h"
#include "ui/main_window.h"
#include "ui/program_entry.h"
#include "ui/resource_ids.h"

namespace {

constexpr int kLeft1000HzSlider = 1013;
constexpr int kPlus12DbPosition = 26;

// A line of stdin, or "" when none came within 50 ms; "eof" at its end.
std::string ReadCommand() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (::poll(&input, 1, 50) <= 0) return "";
  char line[64] = {};
  if (!std::fgets(line, sizeof line, stdin)) return "eof";
  std::string command(line);
  while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
  return command;
}

void PlayTheUser(e2e::Driver& driver) {
  driver.Click(IDC_START);
  driver.DragBand(kLeft1000HzSlider, kPlus12DbPosition);
  std::printf("streaming: %s\n", driver.Status().c_str());
  std::fflush(stdout);
  HWND main = driver.Main();
  for (;;) {
    if (e2e::OnUiThread([] { return MarnivoShutDown(); })) return;
    const std::string command = ReadCommand();
    if (command == "quit" || command == "eof") {
      driver.Quit();
      return;
    }
    if (command == "exit") PostMessageA(main, WM_COMMAND, IDM_EXIT, 0);
    if (command == "close") PostMessageA(main, WM_CLOSE, 0, 0);
  }
}

int RunScripted(HINSTANCE instance, int) { return e2e::RunProgram(instance, PlayTheUser); }

}  // namespace

int main(int argc, char** argv) {
  platform::SetMessageBoxObserver([](const platform::MessageBoxRecord& record) {
    std::printf("box: %s: %s\n", record.caption.c_str(), record.text.c_str());
    std::fflush(stdout);
    return IDOK;
  });
  const int status = RunProgramEntry(argc, argv, RunScripted);
  std::printf("ended: %d\n", status);
  return status;
}
