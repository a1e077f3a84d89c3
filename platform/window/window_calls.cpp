// The window calls on records: showing, lookup, texts, enabling, messages.
// SendMessageA, SendDlgItemMessageA and SetDlgItemTextA from another thread
// are run on the user-interface thread while the caller waits; the request
// lives on the caller's stack, so that path allocates nothing.
#include <cstdio>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/window/procedure.h"
#include "platform/window/window_record.h"

using namespace platform::window;

namespace {

// False while the recorded id is still 0, so calls made before there is a user-interface thread
// take the direct branch instead of being handed over.
bool OnOtherThread() { return platform::UiThreadId() != 0 && !platform::IsUiThread(); }

// toItem picks which of the two sends ServeSend repeats. The caller reads result only after
// CallOnUiThread has returned.
struct SendRequest {
  HWND window;
  int id;  // SendDlgItemMessageA: the control id; SendMessageA: unused
  bool toItem;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
};

// Calls the same public functions again. On the user-interface thread OnOtherThread is false, so
// they take their direct branch and do not make another request.
void ServeSend(void* context) {
  auto* request = static_cast<SendRequest*>(context);
  request->result = request->toItem
                        ? SendDlgItemMessageA(request->window, request->id, request->message,
                                              request->wParam, request->lParam)
                        : SendMessageA(request->window, request->message, request->wParam,
                                       request->lParam);
}

}  // namespace

void InitCommonControls() {}

// The answer is the earlier visibility, not success: FALSE can mean the window was hidden or that
// the handle has no widget.
BOOL ShowWindow(HWND window, int showCommand) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record || !record->widget) return FALSE;
  const bool wasVisible = record->widget->isVisible();
  if (showCommand == SW_HIDE) {
    record->widget->hide();
    return wasVisible;
  }
  record->widget->show();
  if (record->kind == Kind::TopLevel) {
    record->widget->activateWindow();
    if (!record->shownOnce) {
      // The first showing activates the window.
      record->shownOnce = true;
      // Both flags are set before the procedure runs, so a ShowWindow made while it handles
      // WM_ACTIVATE does not send the message again.
      record->active = true;
      // The procedure may destroy the window, so record is not touched after this call; wasVisible
      // is a local copy.
      CallProcedure(window, WM_ACTIVATE, WA_ACTIVE, 0);
    }
  }
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record || !record->widget) return FALSE;
  record->widget->update();
  return TRUE;
}

// Searches direct children only. If two share an id, the first in the list wins; a child whose
// record is gone is skipped.
HWND GetDlgItem(HWND dialog, int id) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (!record) return nullptr;
  for (HWND child : record->children) {
    WindowRecord* control = FindWindowRecord(child);
    if (control && control->id == id) return child;
  }
  return nullptr;
}

// A control whose id is 0 cannot be told from a dead handle or a top-level window: all three give
// 0.
int GetDlgCtrlID(HWND control) {
  WindowRecord* record = FindWindowRecord(control);
  return record && record->kind != Kind::TopLevel ? record->id : 0;
}

HWND GetParent(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return nullptr;
  return record->kind == Kind::TopLevel ? record->owner : record->parent;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  return SendDlgItemMessageA(dialog, id, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  // A missing control answers 0 without writing anything, so the buffer is emptied first and the
  // caller still finds a terminated string.
  text[0] = '\0';
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, WM_GETTEXT, static_cast<WPARAM>(size),
                                               reinterpret_cast<LPARAM>(text)));
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  // The longest text is -2147483648, 11 characters and the terminator. The same bits read
  // differently by sign: 0xFFFFFFFF gives "-1" or "4294967295".
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  else std::snprintf(text, sizeof text, "%u", value);
  return SetDlgItemTextA(dialog, id, text);
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
  return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowTextA(HWND window, LPSTR text, int size) {
  if (!text || size <= 0) return 0;
  text[0] = '\0';
  return static_cast<int>(
      SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(text)));
}

// Returns whether the window was disabled before: enabling a disabled window gives TRUE, enabling
// it again gives FALSE.
BOOL EnableWindow(HWND window, BOOL enable) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record || !record->widget) return FALSE;
  const bool wasDisabled = !record->widget->isEnabled();
  record->widget->setEnabled(enable != FALSE);
  // The style bit has to follow the widget, or readers of record->style would see a stale state.
  if (enable) record->style &= ~WS_DISABLED;
  else record->style |= WS_DISABLED;
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  return record && record->widget && record->widget->isEnabled() ? TRUE : FALSE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (OnOtherThread()) {
    SendRequest request{window, 0, false, message, wParam, lParam, 0};
    platform::CallOnUiThread(ServeSend, &request);
    return request.result;
  }
  return CallProcedure(window, message, wParam, lParam);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  if (OnOtherThread()) {
    SendRequest request{dialog, id, true, message, wParam, lParam, 0};
    platform::CallOnUiThread(ServeSend, &request);
    return request.result;
  }
  // The lookup waits until this point because records may be read only on the user-interface
  // thread; that is why the request carries the id and not a control handle.
  HWND control = GetDlgItem(dialog, id);
  return control ? CallProcedure(control, message, wParam, lParam) : 0;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Window records belong to the user-interface thread: only there can the
  // handle be checked; from elsewhere the dispatch refuses a dead window.
  if (!OnOtherThread() && !FindWindowRecord(window)) return FALSE;
  // Matters for other threads, which skip the record check above. On the user-interface thread a
  // null handle has already failed there, as handles start at 0x10000.
  if (!window) return FALSE;
  MSG posted{};
  posted.hwnd = window;
  posted.message = message;
  posted.wParam = wParam;
  posted.lParam = lParam;
  posted.time = GetTickCount();
  // The message goes to the user-interface thread's queue whichever thread posts it. It is handled
  // later, so anything wParam or lParam points to must outlive this call.
  return platform::PostToThreadQueue(platform::UiThreadId(), posted);
}
