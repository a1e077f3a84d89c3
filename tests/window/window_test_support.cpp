/*
 * Both procedures append each message to one shared log before acting on it, so messages sent
 * while handling it land after it; nothing here empties the log, so entries pile up until a caller
 * clears it.
 */
#include "window_test_support.h"

namespace window_test {

std::vector<Received>& Log() {
  static std::vector<Received> log;
  return log;
}

std::vector<Received> LogOf(UINT message) {
  std::vector<Received> selected;
  for (const Received& r : Log())
    if (r.message == message) selected.push_back(r);
  return selected;
}

namespace {
void Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT pos = 0;
  // The sending slider's handle is in lParam; its position is read now because it may move before
  // a test looks. Other messages keep 0.
  if (message == WM_VSCROLL || message == WM_HSCROLL)
    pos = SendMessageA(reinterpret_cast<HWND>(lParam), TBM_GETPOS, 0, 0);
  Log().push_back({window, message, wParam, lParam, pos});
}
}  // namespace

LRESULT RecordingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Record(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

INT_PTR RecordingDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  Record(dialog, message, wParam, lParam);
  if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wParam));
    return 1;
  }
  return 0;
}

void RegisterTestClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXA windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = RecordingWindowProc;
  windowClass.cbWndExtra = DLGWINDOWEXTRA;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Win32 takes a system colour as its index plus one, since 0 would mean no brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<UINT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = "WindowTest";
  // Stays false when registration fails, so the next call tries again.
  registered = RegisterClassExA(&windowClass) != 0;
}

}  // namespace window_test
