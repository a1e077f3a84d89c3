#include "platform/window/procedure.h"

#include <QEventLoop>
#include <algorithm>
#include <vector>

#include "platform/window/control_messages.h"
#include "platform/window/window_record.h"

namespace platform::window {
namespace {

// Mirrors of destroyed windows. They are hidden at once and deleted later,
// because a destruction may run inside one of their own event handlers.
std::vector<QPointer<QWidget>>& Retired() {
  static std::vector<QPointer<QWidget>> retired;
  return retired;
}

void Retire(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->deleteLater();
  // Entries whose widget is gone already are dropped, so the list stays short.
  std::erase_if(Retired(), [](const QPointer<QWidget>& retired) { return retired.isNull(); });
  Retired().emplace_back(widget);
}

// What the dialog manager does with a message that the dialog procedure left.
LRESULT DefaultDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // The close box of a dialog is its Cancel.
      SendCancel(dialog);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return DefWindowProcA(dialog, message, wParam, lParam);
    default:
      return 0;
  }
}

void ForgetRecord(HWND window) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return;
  std::vector<HWND> children = record->children;
  if (record->modal) {
    record->modal->ended = true;
    if (record->modal->loop) record->modal->loop->quit();
  }
  // A control that goes with its window goes with the window's widget.
  WindowRecord* parent = FindWindowRecord(record->parent);
  QWidget* widget = (record->kind == Kind::TopLevel || parent) ? record->widget.data() : nullptr;
  if (parent) {
    auto& list = parent->children;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
  }
  // Forgotten before the widget hides, so that hiding it sends nothing.
  RemoveWindowRecord(window);
  Retire(widget);
  for (HWND child : children) ForgetRecord(child);
}

}  // namespace

LRESULT CallProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return 0;
  if (record->kind != Kind::TopLevel) return ControlMessage(*record, message, wParam, lParam);
  if (record->windowProc) return record->windowProc(window, message, wParam, lParam);
  if (record->dialogProc) {
    const INT_PTR handled = record->dialogProc(window, message, wParam, lParam);
    if (handled) return handled;
  }
  return DefaultDialogProcedure(window, message, wParam, lParam);
}

LRESULT NotifyParent(HWND control, UINT message, WPARAM wParam) {
  WindowRecord* record = FindWindowRecord(control);
  if (!record) return 0;
  return CallProcedure(record->parent, message, wParam, reinterpret_cast<LPARAM>(control));
}

void SendClicked(HWND control) {
  WindowRecord* record = FindWindowRecord(control);
  if (!record) return;
  NotifyParent(control, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(record->id), BN_CLICKED));
}

void SendCancel(HWND dialog) {
  CallProcedure(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
}

void DestroyWindowSilently(HWND window) { ForgetRecord(window); }

void DeleteRetiredWidgets() {
  for (QPointer<QWidget>& widget : Retired()) delete widget.data();
  Retired().clear();
}

}  // namespace platform::window

// The default procedure: WM_CLOSE destroys, texts are kept, the rest gives 0.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  using namespace platform::window;
  WindowRecord* record = FindWindowRecord(window);
  if (!record) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
      return TextMessage(*record, message, wParam, lParam);
    default:
      return 0;
  }
}

BOOL DestroyWindow(HWND window) {
  using namespace platform::window;
  WindowRecord* record = FindWindowRecord(window);
  if (!record || record->destroying) return FALSE;
  record->destroying = true;
  // Owned windows go first, as they would with the window manager.
  for (HWND other : AllWindowHandles()) {
    WindowRecord* owned = FindWindowRecord(other);
    if (owned && owned->owner == window && owned->kind == Kind::TopLevel) DestroyWindow(other);
  }
  if (FindWindowRecord(window) && FindWindowRecord(window)->kind == Kind::TopLevel) {
    // The window and its controls still exist while it handles WM_DESTROY.
    CallProcedure(window, WM_DESTROY, 0, 0);
  }
  ForgetRecord(window);
  return TRUE;
}

BOOL IsWindow(HWND window) { return platform::window::FindWindowRecord(window) ? TRUE : FALSE; }
