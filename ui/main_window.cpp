/*
 * Runs the main window from class registration to the quit message. RunMarnivo creates the window
 * from its template and dispatches messages to MainWindowProc, whose first WM_ACTIVATE sets up the
 * panel and moves State from Created to Ready. Commands and slider messages pass only while State
 * is Ready. WM_DESTROY moves it to ShutDown, stops the engine, frees the tables and posts the quit
 * message that ends the loop.
 */
#include "ui/main_window.h"

#include "engine/engine.h"
#include "platform/kernel/kernel.h"
#include "platform/window/window.h"
#include "ui/commands.h"
#include "ui/config_panel.h"
#include "ui/equalizer_panel.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"
#include "ui/status_texts.h"

HWND MainWindow = nullptr;
HINSTANCE AppInstance = nullptr;
int FirstActivation = 1;

namespace {

// Ready: the panel is set up and its handlers may act. ShutDown: the tables
// and devices are gone; later messages must not reach them.
enum class WindowState { Created, Ready, ShutDown };
WindowState State = WindowState::Created;

void RunFirstActivation(HWND window) {
  // Set before the panel, because RebuildGainCurves skips the latency labels while this handle is
  // null.
  MainWindow = window;
  const int built = InitEqualizerPanel(window);
  FirstActivation = 0;
  if (!built) {
    // The tables could not be had (InitEqualizerPanel has told the user):
    // end the program through the ordinary shutdown.
    PostMessageA(window, WM_CLOSE, 0, 0);
    // State stays Created here, so commands and sliders stay ignored until the posted WM_CLOSE
    // destroys the window.
    return;
  }
  // MAKELPARAM packs the minimum 0 and the maximum 200, so the start position 100 is the middle.
  SendDlgItemMessageA(window, IDC_PREAMP, TBM_SETRANGE, TRUE, MAKELPARAM(0, 200));
  SendDlgItemMessageA(window, IDC_PREAMP, TBM_SETPOS, TRUE, 100);
  SendDlgItemMessageA(window, IDC_PREAMP, TBM_SETPAGESIZE, 0, 1);
  SendDlgItemMessageA(window, IDC_PREAMP, TBM_SETTICFREQ, 1, 0);
  SetDlgItemInt(window, IDC_PREAMP_PERCENT, static_cast<UINT>(PreampPosition), FALSE);
  // Set last, so slider messages raised during the set-up are dropped.
  State = WindowState::Ready;
}

void RunShutdown(HWND window) {
  if (State == WindowState::ShutDown) return;
  // Set before any teardown, so a command or slider message arriving while it runs is already
  // ignored.
  State = WindowState::ShutDown;
  EnableWindow(GetDlgItem(window, IDC_START), FALSE);
  SetDlgItemTextA(window, IDC_STATUS, StatusShuttingDown);
  // The engine stops before the tables go: until then a block may still be using them.
  StopEngine();
  ReleaseEqualizerTables();
  DestroyEngine();
  PostQuitMessage(0);
}

}  // namespace

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      RunShutdown(window);
      return 0;
    case WM_ACTIVATE:
      if (FirstActivation == 1 && State == WindowState::Created) RunFirstActivation(window);
      return 0;
    case WM_COMMAND:
      if (State == WindowState::Ready) OnCommand(window, wParam);
      return 0;
    case WM_HSCROLL:
      if (State == WindowState::Ready)
        OnPreampScroll(window, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    case WM_VSCROLL:
      if (State == WindowState::Ready)
        OnBandScroll(window, LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
      return 0;
    // WM_CLOSE lands here; the default handling destroys the window, which brings WM_DESTROY and
    // with it the shutdown.
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int RunMarnivo(HINSTANCE instance, int showCommand) {
  RegisterMarnivoResources();

  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = MainWindowProc;
  windowClass.cbClsExtra = 0;
  // A window class named by a dialog template needs these extra bytes for the dialog manager's own
  // data.
  windowClass.cbWndExtra = DLGWINDOWEXTRA;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCE(IDI_MONOGRAM));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszMenuName = MAKEINTRESOURCE(IDR_MAIN_MENU);
  windowClass.lpszClassName = "Streamtest";
  windowClass.hIconSm = LoadIconA(instance, MAKEINTRESOURCE(IDI_MONOGRAM_SMALL));
  RegisterClassExA(&windowClass);  // a failure shows as a failed creation below

  AppInstance = instance;
  HWND window = CreateDialogParamA(instance, MAKEINTRESOURCE(IDD_MAIN_WINDOW), nullptr, nullptr, 0);
  if (window == nullptr) return 0;
  InitCommonControls();
  ShowWindow(window, showCommand);
  UpdateWindow(window);

  MSG message{};
  BOOL got;
  // GetMessageA returns 0 for WM_QUIT and -1 on failure; a plain nonzero test would keep looping
  // on -1.
  while ((got = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return got == 0 ? static_cast<int>(message.wParam) : 0;
}

bool MarnivoShutDown() { return State == WindowState::ShutDown; }

void ResetMarnivoState() {
  DestroyEngine();
  ReleaseEqualizerTables();
  ResetEqualizerPanelState();
  ResetConfigPanelState();
  EngineStopped = 1;
  FirstActivation = 1;
  MainWindow = nullptr;
  AppInstance = nullptr;
  State = WindowState::Created;
}
