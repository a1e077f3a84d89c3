/*
 * Runs the audio tests on the main thread, between starting and shutting down the application
 * layer. Before the first test, main sets the environment, starts the application, stores the
 * instance handle and registers the label template; LabelWindow uses both of the last two.
 * BoxRecorder collects message boxes through an observer for as long as it lives. WaitUntil lets a
 * test wait for worker threads without blocking the calls they make to this thread.
 */
#include "tests/audio/audio_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/kernel/ui_thread.h"
#include "platform/window/application.h"
#include "platform/window/resource_registry.h"
#include "platform/window/window.h"

namespace audio_test {
namespace {

HINSTANCE TheInstance = nullptr;

constexpr int kLabelTemplate = 9501;
const platform::DialogControl kLabels[] = {
    {WC_STATICA, "", 1021, 5, 5, 200, 10, SS_LEFT, 0},
    {WC_STATICA, "", 1032, 5, 20, 60, 10, SS_LEFT, 0},
};
// The closing 2 must match the number of entries in kLabels.
const platform::DialogTemplate kLabelWindow = {
    WS_POPUP | WS_CAPTION, 0, 0, 0, 220, 40, nullptr, nullptr, "audio test", 8, "MS Sans Serif",
    400, 0, 0, kLabels, 2};

// FALSE leaves each message to the default dialog handling.
INT_PTR LabelProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

}  // namespace

BoxRecorder::BoxRecorder() {
  // The observer captures this, so a recorder must stay at its address while it lives.
  platform::SetMessageBoxObserver([this](const platform::MessageBoxRecord& record) {
    boxes_.push_back(record);
    return IDOK;
  });
}

// Without this, a later box would be written into a destroyed recorder.
BoxRecorder::~BoxRecorder() { platform::SetMessageBoxObserver({}); }

std::vector<std::string> BoxRecorder::texts() const {
  std::vector<std::string> result;
  for (const auto& box : boxes_) result.push_back(box.text);
  return result;
}

LabelWindow::LabelWindow() {
  window_ = CreateDialogParamA(TheInstance, MAKEINTRESOURCE(kLabelTemplate), nullptr, LabelProc, 0);
}

LabelWindow::~LabelWindow() {
  if (window_ != nullptr) DestroyWindow(window_);
}

std::string LabelWindow::text(int id) const {
  char buffer[256] = {};
  GetDlgItemTextA(window_, id, buffer, sizeof buffer);
  return buffer;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    // Served before the condition is tested: a worker waiting for this thread could otherwise
    // never make it true.
    platform::ServeUiCalls();
    if (condition()) return true;
    // Checked after the condition, so even a zero deadline tests it once.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

HINSTANCE Instance() { return TheInstance; }

}  // namespace audio_test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The test's environment, where CTest did not give it (test discovery runs
  // without it; see CMakeLists.txt): offscreen Qt, a private runtime folder,
  // and the private sound server.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The final 0 keeps a value that is already set. These calls come before InitApplication because
  // Qt picks its platform when the application is created.
  setenv("XDG_RUNTIME_DIR", MARNIVO_TEST_XDG_RUNTIME_DIR, 0);
  const std::string soundDir = MARNIVO_TEST_SOUND_DIR;
  setenv("MARNIVO_SOUND_DIR", soundDir.c_str(), 0);
  setenv("PULSE_SERVER", ("unix:" + soundDir + "/pulse/native").c_str(), 0);
  setenv("PULSE_COOKIE", (soundDir + "/pulse/cookie").c_str(), 0);
  audio_test::TheInstance = platform::InitApplication(argc, argv);
  platform::RegisterDialogTemplate(audio_test::kLabelTemplate, &audio_test::kLabelWindow);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  return result;
}
