// The program's entry and its main window: class "Streamtest", the window
// made from template 101, the first activation that sets up the equalizer
// panel and the engine, and the shutdown that ends the program.
//
// The shutdown runs once, whichever way leads to it (Quit, File > Exit, the
// close box): after it, the window's procedure passes no command and no slider
// message on, so nothing can touch the released tables and devices, and a
// second WM_DESTROY does nothing.
//
// Threads: user-interface thread only, every function and value here.
#pragma once

#include "platform/win_types.h"

// The main window's handle. Set once at the window's first activation, before
// any engine exists; null until then and after the shutdown. The user
// interface writes its labels through it; the engine hands it to the devices.
extern HWND MainWindow;
// The program's instance: set by the entry point after the class is
// registered, before the window is created.
extern HINSTANCE AppInstance;
// 1 until the one-time set-up of the first activation has run.
extern int FirstActivation;

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The entry point: registers the resources and the class, creates and shows
// the main window and runs the message loop until the quit message. Returns
// the quit message's exit code (0), or 0 at once when the window cannot be
// created. The previous instance and the command line of a desktop entry
// point do not exist here.
int RunMarnivo(HINSTANCE instance, int showCommand);

// True once the shutdown sequence has run (until ResetMarnivoState).
bool MarnivoShutDown();

// Puts every value of the user interface and the engine back to its start
// value, so that a test can run the program again in the same process. Only
// between runs: the engine must hold no device (it does after a shutdown).
void ResetMarnivoState();
