// Test observers, off by default. While one is set, message boxes (or the
// shell's "open") are recorded and answered without being shown. Set and
// cleared on the user-interface thread; the observer runs there.
#pragma once

#include <functional>
#include <string>

#include "platform/win_types.h"

namespace platform {

struct MessageBoxRecord {
  std::string text;     // Windows-1252 bytes, as passed
  std::string caption;  // Windows-1252 bytes, as passed
  UINT style;
  HWND owner;
  DWORD callerThreadId;  // the thread that called MessageBoxA
  DWORD shownOnThreadId; // the thread that showed (here: recorded) it
};
// The observer's result is MessageBoxA's result. Empty function: boxes are shown.
void SetMessageBoxObserver(std::function<int(const MessageBoxRecord&)> observer);

struct ShellExecuteRecord {
  std::string operation;
  std::string file;
  HWND owner;
};
void SetShellExecuteObserver(std::function<void(const ShellExecuteRecord&)> observer);

}  // namespace platform
