// Runs the real Marnivo program in-process and plays its user from another
// thread, the driver, with the window messages a user's input produces:
// BM_CLICK on buttons and check boxes, TBM_SETPOS plus the trackbar's
// notification on sliders, the menu command posted for the configuration
// panel. The calling thread (the test's main thread, which called
// platform::InitApplication) becomes the program's user-interface thread.
//
// The driver only sends messages (SendMessageA, PostMessageA: any thread) and
// reads the program's state through platform::CallOnUiThread, so that every
// user-interface value is touched on its own thread. Message boxes are
// recorded and answered instead of shown.
//
// Threads: RunProgram on the user-interface thread; the Driver's methods on
// the driver thread only (the function given to RunProgram).
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/kernel/ui_thread.h"
#include "platform/win_types.h"

namespace e2e {

class Driver {
 public:
  // The main window, once its first activation has run.
  HWND Main() const { return main_; }

  // Clicks a button or check box of the main window (or of `window`).
  void Click(int id) { Click(main_, id); }
  void Click(HWND window, int id);
  // Moves a band slider of the main window to `position` as a drag does:
  // TBM_SETPOS, then TB_THUMBTRACK, TB_THUMBPOSITION and TB_ENDTRACK.
  void DragBand(int sliderId, int position);
  // Opens the configuration panel (command 40004 posted to the main window)
  // and returns the dialog; null when it did not open within the deadline.
  HWND OpenConfigPanel();
  // Drags the panel's block-size slider to position p (2^(p + 11) samples).
  void DragBlockSize(HWND panel, int position);
  // Clicks OK or Cancel of the open dialog and waits until it has closed.
  bool CloseDialog(HWND dialog, int buttonId);

  std::string Text(HWND window, int id);
  std::string Status() { return Text(main_, 1021); }
  bool Checked(HWND window, int id);
  // Ends the program with the Quit button.
  void Quit();

  // Message boxes the program showed so far ("caption: text").
  std::vector<std::string> Boxes();

  // Polls `condition` (on the driver thread) until it holds; false after the
  // deadline.
  static bool WaitUntil(const std::function<bool()>& condition,
                        std::chrono::milliseconds deadline = std::chrono::seconds(30));

 private:
  friend int RunProgram(HINSTANCE instance, const std::function<void(Driver&)>& script);
  HWND OpenDialogNow();
  HWND Item(HWND window, int id);
  // A drag of slider `sliderId` of `owner` to `position`, as the trackbar
  // reports one to its owner through `scroll` (WM_HSCROLL or WM_VSCROLL).
  void Drag(HWND owner, int sliderId, UINT scroll, int position);

  HWND main_ = nullptr;
  std::mutex boxesMutex_;  // guards boxes_ (written on the user-interface thread)
  std::vector<std::string> boxes_;
  bool quit_ = false;
};

// Runs the program until it ends; `script` runs on a driver thread once the
// main window is set up, and the program is ended with Quit after it unless
// the script ended it. Returns the entry point's exit code. User-interface
// thread (the one that called platform::InitApplication, which gave
// `instance`).
int RunProgram(HINSTANCE instance, const std::function<void(Driver&)>& script);

// Runs fn on the user-interface thread and returns its result (the driver
// waits meanwhile). fn returns a default-constructible value.
template <typename F>
auto OnUiThread(F fn) -> decltype(fn()) {
  using Result = std::invoke_result_t<F&>;
  struct Call {
    F* fn;
    Result result;
  } call{&fn, Result{}};
  platform::CallOnUiThread(
      [](void* context) {
        auto* c = static_cast<Call*>(context);
        c->result = (*c->fn)();
      },
      &call);
  return call.result;
}

}  // namespace e2e
