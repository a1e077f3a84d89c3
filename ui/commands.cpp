/*
 * Carries out the main window's commands. Several only send the window another command, so that a
 * button and its menu item share one path. EngineStopped decides whether START starts or stops the
 * engine. Stopping comes in two halves, StopRunningEngine and then ShowEngineStopped, so that the
 * configuration panel can rebuild the engine between them.
 */
#include "ui/commands.h"

#include "engine/engine.h"
#include "platform/window/window.h"
#include "ui/about_box.h"
#include "ui/config_panel.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

HWND OpenDialog = nullptr;

// Leaves START disabled and EngineStopped unchanged; ShowEngineStopped must follow to restore both
// the button and the flag.
void StopRunningEngine(LPCSTR status) {
  EnableWindow(GetDlgItem(MainWindow, IDC_START), FALSE);
  SetDlgItemTextA(MainWindow, IDC_STATUS, status);
  StopEngine();
}

void ShowEngineStopped(LPCSTR status) {
  EnableWindow(GetDlgItem(MainWindow, IDC_START), TRUE);
  SendDlgItemMessageA(MainWindow, IDC_START, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(PlayIcon));
  SetDlgItemTextA(MainWindow, IDC_STATUS, status);
  EngineStopped = 1;
}

namespace {

void StartOrStop(HWND window) {
  if (EngineStopped == 1) {
    StartEngine();
    SendDlgItemMessageA(window, IDC_START, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(StopIcon));
    SetDlgItemTextA(window, IDC_STATUS, StatusRunning);
    EngineStopped = 0;
  } else {
    StopRunningEngine(StatusClosingDevices);
    ShowEngineStopped(StatusPushPlayToEnable);
  }
}

void ShowDialog(HWND window, int templateId, DLGPROC procedure) {
  const INT_PTR result = DialogBoxParamA(AppInstance, MAKEINTRESOURCE(templateId), window, procedure, 0);
  // Cleared on every return, so no stale handle stays behind, whether the dialog ended or was
  // never created.
  OpenDialog = nullptr;
  // Only -1, a dialog that could not be created, is reported; the 1 of OK and the 0 of Cancel need
  // nothing more here.
  if (result == -1) MessageBoxA(window, "Probl\xE8me DialogBox", "Erreur", MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace

LRESULT OnCommand(HWND window, WPARAM wParam) {
  switch (LOWORD(wParam)) {
    case IDC_QUIT:
      SendMessageA(window, WM_DESTROY, 0, 0);
      break;
    case IDC_START:
      StartOrStop(window);
      break;
    case IDC_RESET:
      ResetBands();
      break;
    case IDC_LINK:
      ToggleLinkChannels();
      break;
    case IDC_SAVE_PRESETS:
    case IDC_LOAD_PRESETS:
      ShowMessage("Sorry, not done yet !");
      break;
    case IDC_CONFIGURE:
      SendMessageA(window, WM_COMMAND, IDM_CONFIG, 0);
      break;
    case IDC_LOGO:
      SendMessageA(window, WM_COMMAND, IDM_ABOUT, 0);
      break;
    case IDM_EXIT:
      SendMessageA(window, WM_COMMAND, IDC_QUIT, 0);
      break;
    case IDM_ABOUT:
      ShowDialog(window, IDD_ABOUT_BOX, AboutBoxProc);
      break;
    case IDM_CONFIG:
      ShowDialog(window, IDD_CONFIG_PANEL, ConfigPanelProc);
      break;
    default:  // 40002 "Readme file" and unknown ids: nothing
      break;
  }
  return 0;
}

// No owner, and the main window stays usable while the notice is up.
void ShowMessage(LPCSTR text) {
  MessageBoxA(nullptr, text, "Marnivo : Message ", MB_ICONHAND | MB_OK | MB_NOTICE_MODELESS);
}
