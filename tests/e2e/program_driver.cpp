#include "tests/e2e/program_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace e2e {

HWND Driver::Item(HWND window, int id) {
  return OnUiThread([&] { return GetDlgItem(window, id); });
}

HWND Driver::OpenDialogNow() {
  return OnUiThread([] { return OpenDialog; });
}

void Driver::Click(HWND window, int id) {
  HWND control = Item(window, id);
  EXPECT_NE(control, nullptr) << "no control " << id;
  SendMessageA(control, BM_CLICK, 0, 0);
}

void Driver::Drag(HWND owner, int sliderId, UINT scroll, int position) {
  HWND slider = Item(owner, sliderId);
  const auto source = reinterpret_cast<LPARAM>(slider);
  const auto p = static_cast<WORD>(position);
  SendMessageA(slider, TBM_SETPOS, TRUE, position);
  SendMessageA(owner, scroll, MAKEWPARAM(TB_THUMBTRACK, p), source);
  SendMessageA(owner, scroll, MAKEWPARAM(TB_THUMBPOSITION, p), source);
  SendMessageA(owner, scroll, MAKEWPARAM(TB_ENDTRACK, 0), source);
}

void Driver::DragBand(int sliderId, int position) { Drag(main_, sliderId, WM_VSCROLL, position); }

HWND Driver::OpenConfigPanel() {
  PostMessageA(main_, WM_COMMAND, IDM_CONFIG, 0);
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = OpenDialogNow()) != nullptr; });
  return dialog;
}

void Driver::DragBlockSize(HWND panel, int position) { Drag(panel, IDC_BLOCK_SLIDER, WM_HSCROLL, position); }

bool Driver::CloseDialog(HWND dialog, int buttonId) {
  Click(dialog, buttonId);
  return WaitUntil([&] { return OpenDialogNow() == nullptr; });
}

std::string Driver::Text(HWND window, int id) {
  return OnUiThread([&] {
    char buffer[512] = {};
    GetDlgItemTextA(window, id, buffer, sizeof buffer);
    return std::string(buffer);
  });
}

bool Driver::Checked(HWND window, int id) {
  return SendDlgItemMessageA(window, id, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Driver::Quit() {
  if (quit_) return;
  quit_ = true;
  // A program that has ended another way (a signal, the close box) is left alone.
  if (OnUiThread([] { return MarnivoShutDown(); })) return;
  // A dialog left open (after a failed step) is cancelled first, so that the
  // shutdown never runs under a modal loop.
  if (HWND dialog = OpenDialogNow()) CloseDialog(dialog, IDCANCEL);
  Click(IDC_QUIT);
}

std::vector<std::string> Driver::Boxes() {
  std::lock_guard lock(boxesMutex_);
  return boxes_;
}

bool Driver::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int RunProgram(HINSTANCE instance, const std::function<void(Driver&)>& script) {
  ResetMarnivoState();
  Driver driver;
  platform::SetMessageBoxObserver([&driver](const platform::MessageBoxRecord& record) {
    std::lock_guard lock(driver.boxesMutex_);
    driver.boxes_.push_back(record.caption + ": " + record.text);
    return IDOK;
  });
  platform::SetShellExecuteObserver([](const platform::ShellExecuteRecord&) {});

  // The driver starts once the first activation has set everything up; the
  // check runs on this thread, inside the program's message loop.
  std::atomic<HWND> ready{nullptr};
  QTimer readiness;
  QObject::connect(&readiness, &QTimer::timeout, [&] {
    if (MainWindow != nullptr && FirstActivation == 0) {
      ready = MainWindow;
      readiness.stop();
    }
  });
  readiness.start(5);

  std::atomic<bool> driverDone{false};
  std::thread driverThread([&] {
    if (Driver::WaitUntil([&] { return ready.load() != nullptr; }, std::chrono::seconds(60))) {
      driver.main_ = ready.load();
      script(driver);
      driver.Quit();
    } else {
      ADD_FAILURE() << "the main window was never set up";
      OnUiThread([] {
        PostQuitMessage(0);
        return 0;
      });
    }
    driverDone = true;
  });

  const int exitCode = RunMarnivo(instance, SW_SHOWNORMAL);
  // The driver may still wait for an answer of this thread.
  while (!driverDone) {
    platform::ServeUiCalls();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  driverThread.join();
  readiness.stop();
  if (MainWindow != nullptr && IsWindow(MainWindow)) DestroyWindow(MainWindow);
  ResetMarnivoState();
  platform::SetMessageBoxObserver({});
  platform::SetShellExecuteObserver({});
  return exitCode;
}

}  // namespace e2e
