/*
 * Starts the program's real entry point inside a test and gets test code to run within its message
 * loop. RunProgram queues a poll, then blocks in RunMarnivo; the poll fires from the loop, runs
 * the script and asks the program to quit. WhenDialogOpens uses the same polling for modal
 * dialogs, while WaitUntil pumps events in place as a script waits. SetUp and TearDown swap the
 * sound system and the box and shell observers in and out, and main creates the one application
 * that the tests share.
 */
#include "tests/ui/program_harness.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/engine.h"
#include "platform/kernel/fault_injection.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/wave/sound_system.h"
#include "platform/window/window.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

HINSTANCE TheInstance = nullptr;
// Polls belong to one run of the program: a poll left over from an earlier
// run (whose program ended first) must not act on the next one.
int RunGeneration = 0;

// Runs `action` from the event loop once `ready` holds. Past the deadline the
// test fails and the program's loop is ended, so that a test never hangs.
void Poll(std::function<bool()> ready, std::function<void()> action,
          std::chrono::steady_clock::time_point deadline) {
  // A try that finds nothing ready queues a fresh single shot, which gives the event loop its turn
  // in between. The lambda is mutable so that ready and action can be moved into the next try; the
  // deadline is a fixed point in time and does not grow.
  QTimer::singleShot(1, [ready = std::move(ready), action = std::move(action), deadline,
                         generation = RunGeneration]() mutable {
    if (generation != RunGeneration) return;
    if (ready()) {
      action();
    } else if (std::chrono::steady_clock::now() < deadline) {
      Poll(std::move(ready), std::move(action), deadline);
    } else {
      ADD_FAILURE() << "timed out waiting for the program";
      PostQuitMessage(0);
    }
  });
}

}  // namespace

// useScriptedSound is read here, so a fixture that wants the real sound system clears it before
// calling this.
void ProgramTest::SetUp() {
  ResetMarnivoState();
  if (useScriptedSound) {
    sound = std::make_shared<platform::ScriptedSoundSystem>();
    platform::UseSoundSystem(sound);
  }
  platform::SetMessageBoxObserver([this](const platform::MessageBoxRecord& record) {
    boxes.push_back(record);
    if (onBox) onBox(record);
    return IDOK;
  });
  platform::SetShellExecuteObserver(
      [this](const platform::ShellExecuteRecord& record) { shellCalls.push_back(record); });
}

void ProgramTest::TearDown() {
  if (MainWindow != nullptr && IsWindow(MainWindow)) DestroyWindow(MainWindow);
  ResetMarnivoState();
  platform::FailNextAllocations(platform::FaultPoint::Heap, 0);
  platform::FailNextAllocations(platform::FaultPoint::GlobalAlloc, 0);
  platform::FailNextAllocations(platform::FaultPoint::GlobalLock, 0);
  // Both observers captured this fixture, so they must be gone before it is destroyed.
  platform::SetMessageBoxObserver({});
  platform::SetShellExecuteObserver({});
  platform::UseSoundSystem(nullptr);
}

int ProgramTest::RunProgram(const std::function<void()>& script) {
  Poll([] { return MainWindow != nullptr && FirstActivation == 0; },
       [script] {
         script();
         // A failed ASSERT returns from the script alone, so Quit is still sent here and
         // RunMarnivo can return.
         if (!MarnivoShutDown() && MainWindow != nullptr) SendMessageA(MainWindow, WM_COMMAND, IDC_QUIT, 0);
       },
       std::chrono::steady_clock::now() + std::chrono::seconds(30));
  const int exitCode = RunMarnivo(TheInstance, SW_SHOWNORMAL);
  ++RunGeneration;
  return exitCode;
}

void WhenDialogOpens(std::function<void(HWND dialog)> action) {
  Poll([] { return OpenDialog != nullptr; }, [action = std::move(action)] { action(OpenDialog); },
       std::chrono::steady_clock::now() + std::chrono::seconds(30));
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    QCoreApplication::processEvents();
    platform::ServeUiCalls();
    // Tested after a round of events and before the deadline, so even a zero deadline gives one
    // try.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Texts longer than 511 characters are cut to fit the buffer.
std::string Text(HWND window, int id) {
  char buffer[512] = {};
  GetDlgItemTextA(window, id, buffer, sizeof buffer);
  return buffer;
}

int Position(HWND window, int id) {
  return static_cast<int>(SendDlgItemMessageA(window, id, TBM_GETPOS, 0, 0));
}

LRESULT ButtonImage(HWND window, int id) {
  return SendDlgItemMessageA(window, id, BM_GETIMAGE, IMAGE_ICON, 0);
}

bool Enabled(HWND window, int id) { return IsWindowEnabled(GetDlgItem(window, id)) != FALSE; }

void Scroll(HWND window, UINT message, int controlId, WORD code, WORD position) {
  SendMessageA(window, message, MAKEWPARAM(code, position),
               reinterpret_cast<LPARAM>(GetDlgItem(window, controlId)));
}

std::string ScreenshotPath(const std::string& name) {
  std::filesystem::create_directories(MARNIVO_SCREENSHOT_DIR);
  return std::string(MARNIVO_SCREENSHOT_DIR) + "/" + name;
}

}  // namespace ui_test

#include "platform/window/application.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the binary without the tests' environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt picks its platform plugin when the application is created, so the variable has to be set by
  // now; a value already in the environment is kept.
  ui_test::TheInstance = platform::InitApplication(argc, argv);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  return result;
}
