// Runs the whole Marnivo program in-process for a test: the real entry
// point, window, panel, engine and dialogs, on the scripted sound system,
// with message boxes and the shell's "open" recorded instead of shown.
//
// A test gives a script; it runs on the user-interface thread inside the
// program's message loop once the first activation has set everything up.
// Modal dialogs are reached with WhenDialogOpens before the command that
// opens them. After the script the program is ended with Quit unless the
// script ended it. Everything here is for the user-interface thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wave/scripted_sound_system.h"
#include "platform/window/test_observers.h"
#include "platform/win_types.h"

namespace ui_test {

class ProgramTest : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the program with `script`; returns the entry point's exit code.
  int RunProgram(const std::function<void()>& script);

  std::shared_ptr<platform::ScriptedSoundSystem> sound;
  std::vector<platform::MessageBoxRecord> boxes;
  std::vector<platform::ShellExecuteRecord> shellCalls;
  // Called for each box as it is recorded (while it would be shown).
  std::function<void(const platform::MessageBoxRecord&)> onBox;
  bool useScriptedSound = true;
};

// Calls `action` with the modal dialog once one is open (polled from the
// event loop, with a generous deadline). Schedule it before opening.
void WhenDialogOpens(std::function<void(HWND dialog)> action);

// Waits, serving the event loop and the calls of other threads, until
// `condition` holds; false when the deadline passed first.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Texts and states of the main window's controls.
std::string Text(HWND window, int id);
int Position(HWND window, int id);
LRESULT ButtonImage(HWND window, int id);
bool Enabled(HWND window, int id);

// Simulated trackbar notifications, as the control sends them to its parent.
void Scroll(HWND window, UINT message, int controlId, WORD code, WORD position = 0);

// Where tests put screenshots (a folder of the build tree).
std::string ScreenshotPath(const std::string& name);

}  // namespace ui_test
