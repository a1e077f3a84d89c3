/*
 * Wraps the window's run in its desktop set-up and teardown. RunProgramEntry reads the command
 * line, checks the display, installs signal handling and the optional sound routing, then calls
 * runWindow; a refused routing shows its text instead and leaves the exit code at 1. While the
 * window runs, RequestQuit turns an end signal into a posted Quit command.
 */
#include "ui/program_entry.h"

#include <cstdio>
#include <string>

#include "desktop/command_line.h"
#include "desktop/display_check.h"
#include "desktop/end_signals.h"
#include "desktop/sound_routing.h"
#include "platform/window/application.h"
#include "platform/window/window.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

bool RequestQuit() {
  if (MarnivoShutDown()) return true;
  // Before the first activation MainWindowProc would drop the Quit command, so the caller has to
  // ask again.
  if (MainWindow == nullptr || FirstActivation != 0) return false;
  if (OpenDialog != nullptr) {
    // The shutdown must not run under a dialog's modal loop.
    PostMessageA(OpenDialog, WM_COMMAND, IDCANCEL, 0);
    return false;
  }
  PostMessageA(MainWindow, WM_COMMAND, IDC_QUIT, 0);
  return true;
}

int RunProgramEntry(int argc, char** argv, RunWindowFunction runWindow) {
  const desktop::CommandLine commandLine = desktop::ReadCommandLine(argc, argv);
  if (commandLine.exit) return commandLine.exitCode;
  if (!desktop::DisplayAvailable()) {
    std::fprintf(stderr, "%s\n", desktop::NoDisplayMessage());
    return 1;
  }
  // Before the routing: a signal from now on ends the program the ordinary way.
  desktop::InstallEndSignalHandlers();

  desktop::SoundRouting routing;
  std::string refusal;
  // Without a routing request this counts as success and Start is not called.
  const int routed = commandLine.route ? routing.Start(&refusal) : 1;

  HINSTANCE instance = platform::InitApplication(argc, argv);
  int exitCode = 1;
  if (routed) {
    desktop::WatchEndSignals(RequestQuit);
    exitCode = runWindow(instance, SW_SHOWNORMAL);
    desktop::StopWatchingEndSignals();
  } else {
    std::fprintf(stderr, "marnivo: %s\n", refusal.c_str());
    MessageBoxA(nullptr, refusal.c_str(), "Marnivo : Message ", MB_ICONHAND | MB_OK);
  }
  platform::ShutdownApplication();
  // Both branches arrive here, so Stop also follows a refused Start.
  routing.Stop();
  return exitCode;
}
