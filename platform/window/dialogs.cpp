// CreateDialogParamA, DialogBoxParamA and EndDialog.
#include <QApplication>
#include <QEventLoop>

#include "platform/kernel/ui_thread.h"
#include "platform/window/dialog_builder.h"
#include "platform/window/procedure.h"
#include "platform/window/template_registry.h"
#include "platform/window/window_record.h"

using namespace platform::window;

namespace {

// Windows gives the focus to the first tab stop when WM_INITDIALOG answers nonzero.
void FocusFirstTabStop(HWND dialog) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (!record) return;
  for (HWND child : record->children) {
    WindowRecord* control = FindWindowRecord(child);
    if (control && (control->style & WS_TABSTOP) && control->widget && control->widget->isEnabled()) {
      control->widget->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
}

}  // namespace

HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam) {
  if (!QApplication::instance() || !platform::IsUiThread()) return nullptr;
  const platform::DialogTemplate* tmpl = FindDialogTemplate(templateName);
  if (!tmpl) return nullptr;
  BuildRequest request;
  request.dialogTemplate = tmpl;
  request.owner = parent;
  request.dialogProc = dialogProc;
  const HWND window = BuildTemplateWindow(request);
  if (!window) return nullptr;
  if (CallProcedure(window, WM_INITDIALOG, 0, initParam)) FocusFirstTabStop(window);
  WindowRecord* record = FindWindowRecord(window);
  if (record && (tmpl->style & WS_VISIBLE)) ShowWindow(window, SW_SHOW);
  return FindWindowRecord(window) ? window : nullptr;
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam) {
  if (!QApplication::instance() || !platform::IsUiThread()) return -1;
  const platform::DialogTemplate* tmpl = FindDialogTemplate(templateName);
  if (!tmpl) return -1;
  BuildRequest request;
  request.dialogTemplate = tmpl;
  request.owner = owner;
  request.dialogProc = dialogProc;
  request.modal = true;
  const HWND dialog = BuildTemplateWindow(request);
  if (!dialog) return -1;
  ModalState state;
  FindWindowRecord(dialog)->modal = &state;
  if (CallProcedure(dialog, WM_INITDIALOG, 0, initParam)) FocusFirstTabStop(dialog);
  if (!state.ended && FindWindowRecord(dialog)) {
    ShowWindow(dialog, SW_SHOW);
    QEventLoop loop;
    state.loop = &loop;
    if (!state.ended) loop.exec(QEventLoop::DialogExec);
    state.loop = nullptr;
  }
  if (WindowRecord* record = FindWindowRecord(dialog)) {
    record->modal = nullptr;
    DestroyWindow(dialog);
  }
  return state.result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  WindowRecord* record = FindWindowRecord(dialog);
  if (!record || record->kind != Kind::TopLevel) return FALSE;
  if (record->widget) record->widget->hide();
  if (ModalState* state = record->modal) {
    state->ended = true;
    state->result = result;
    if (state->loop) state->loop->quit();
  }
  return TRUE;
}
