// The main window's handle. Set once by the user interface at the window's
// first activation, on the user-interface thread, before any engine exists;
// read afterwards (dsp writes its latency labels, audio its status labels).
// Null until then.
#pragma once

#include "platform/win_types.h"

extern HWND MainWindow;
