// Shared by the audio tests: the user-interface thread (the test's main
// thread, with the Qt application), a recorder of message boxes, a small
// window with the two labels the playback device writes, and a condition wait
// that keeps serving the calls that workers send to the user-interface thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/test_observers.h"
#include "platform/win_types.h"

namespace audio_test {

// Records every box while it exists; answers IDOK. User-interface thread.
class BoxRecorder {
 public:
  BoxRecorder();
  ~BoxRecorder();
  const std::vector<platform::MessageBoxRecord>& boxes() const { return boxes_; }
  std::vector<std::string> texts() const;
  void clear() { boxes_.clear(); }

 private:
  std::vector<platform::MessageBoxRecord> boxes_;
};

// A modeless window with the labels 1021 (status line) and 1032 (FFT time).
class LabelWindow {
 public:
  LabelWindow();
  ~LabelWindow();
  HWND handle() const { return window_; }
  std::string text(int id) const;

 private:
  HWND window_ = nullptr;
};

// Waits until `condition` holds, serving user-interface calls meanwhile.
// False when the deadline passed first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// The instance handle of the test program.
HINSTANCE Instance();

}  // namespace audio_test
