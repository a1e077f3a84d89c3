/*
 * Runs the About box for ShowDialog, which hands AboutBoxProc to DialogBoxParamA: opening
 * publishes the handle in OpenDialog, and OK or Cancel ends the modal loop with 1 or 0.
 */
#include "ui/about_box.h"

#include "platform/window/window.h"
#include "ui/commands.h"
#include "ui/resource_ids.h"

INT_PTR AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) {
    OpenDialog = dialog;
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  switch (LOWORD(wParam)) {
    case IDOK:
      EndDialog(dialog, 1);
      return 1;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return 1;
    case IDC_WEB_BUTTON:
      ShellExecuteA(dialog, "open", WebAddress, nullptr, nullptr, SW_SHOWNORMAL);
      return 1;
    default:
      return 0;
  }
}
