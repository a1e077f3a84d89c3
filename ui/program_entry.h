// The program's start and end on a desktop, around the main window:
// the command line (--help, --version, --route), the check for a display,
// the end signals (SIGTERM, SIGINT, SIGHUP: the Quit command) and the
// routing of the desktop's sound, undone at every end.
//
// `runWindow` runs the main window until the program ends (RunMarnivo; a
// test passes one that also plays the user). Returns the process's exit
// status: 0 after an ordinary end, --help or --version; 1 without a display
// or when the routing was refused (after one box with the sound system's
// text); 2 for a wrong command line.
//
// Threads: the main thread, which becomes the user-interface thread.
#pragma once

#include "platform/win_types.h"

using RunWindowFunction = int (*)(HINSTANCE instance, int showCommand);

int RunProgramEntry(int argc, char** argv, RunWindowFunction runWindow);

// Asks the program to end through the main window's Quit command, as an end
// signal does: a dialog left open is cancelled first. False while the main
// window is not set up yet (or a dialog is still closing): ask again later.
// User-interface thread.
bool RequestQuit();
