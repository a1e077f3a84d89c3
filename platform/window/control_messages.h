// The built-in handling of the controls' messages (texts, buttons, check
// boxes, trackbars) and of window texts. User-interface thread only.
#pragma once

#include "platform/window/window_record.h"

namespace platform::window {

LRESULT ControlMessage(WindowRecord& control, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH for any window.
LRESULT TextMessage(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam);
// Shows the record's text (and image) on its widget.
void ShowRecordText(WindowRecord& window);

}  // namespace platform::window
