// Test helpers: a recording window procedure and dialog procedure, and access
// to a window's Qt mirror.
#pragma once

#include <QWidget>
#include <vector>

#include "platform/window/resource_registry.h"
#include "platform/window/window.h"
#include "platform/window/window_record.h"

namespace window_test {

struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT trackbarPos;  // for scroll messages: TBM_GETPOS of the sender when it arrived
};

// Everything the two procedures below saw, in order. User-interface thread.
std::vector<Received>& Log();
std::vector<Received> LogOf(UINT message);

// Records, answers WM_COMMAND 1/2 with EndDialog(1/2) when ending is on, and
// leaves the rest to DefWindowProcA.
LRESULT RecordingWindowProc(HWND, UINT, WPARAM, LPARAM);
INT_PTR RecordingDialogProc(HWND, UINT, WPARAM, LPARAM);

// Registers the class "WindowTest" (once) running the recording procedure.
void RegisterTestClass();

inline QWidget* WidgetOf(HWND window) {
  auto* record = platform::window::FindWindowRecord(window);
  return record ? record->widget.data() : nullptr;
}

}  // namespace window_test
