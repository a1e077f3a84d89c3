// The About box (dialog 105): texts about the program and a button that opens
// the project's web page with the shell's "open"; the box stays open and the
// shell's result is not examined. Keeps no state of its own.
//
// Threads: user-interface thread only.
#pragma once

#include "platform/win_types.h"

// The caption of button 1019 and the address it opens.
inline constexpr const char* WebAddress = "http://www.example.org/marnivo";

// Answers 1 to the commands it handles (OK, Cancel, the web button), 0 to
// everything else, WM_INITDIALOG included.
INT_PTR AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
