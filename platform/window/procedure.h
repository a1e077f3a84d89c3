// How a message reaches a window: its class procedure, its dialog procedure
// with the dialog manager's defaults, or a control's built-in handling.
// User-interface thread only.
#pragma once

#include "platform/window/window.h"

namespace platform::window {

// Delivers the message at once. A destroyed or unknown window gives 0.
LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// A control's notification to its parent window.
LRESULT NotifyParent(HWND control, UINT message, WPARAM wParam);
// The command a push button or check box sends when clicked.
void SendClicked(HWND control);
// The Cancel command a dialog gets from Escape or its close box.
void SendCancel(HWND dialog);
// Forgets a window and its children without sending anything (shutdown).
void DestroyWindowSilently(HWND window);
// Deletes the Qt mirrors of destroyed windows that are still waiting to go.
void DeleteRetiredWidgets();

}  // namespace platform::window
