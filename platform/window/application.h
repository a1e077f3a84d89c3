// The Qt application behind the window system.
#pragma once

#include "platform/win_types.h"

namespace platform {

// Creates the Qt application on the calling thread, which becomes the
// user-interface thread, and installs the window system's hooks. The C
// library's numeric formatting stays "C" (decimal point) under any locale. Returns the
// program's instance handle. Call once, before any window call.
HINSTANCE InitApplication(int& argc, char** argv);
// Destroys every remaining window and the Qt application.
void ShutdownApplication();

// Saves a picture of the window (with its children) as a PNG file.
bool SaveWindowImage(HWND window, const char* pngPath);

}  // namespace platform
