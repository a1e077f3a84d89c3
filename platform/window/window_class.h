// Registered window classes, looked up by name (case-insensitive, as class
// names are). User-interface thread only.
#pragma once

#include <string>

#include "platform/window/window.h"

namespace platform::window {

struct WindowClass {
  std::string name;
  UINT style = 0;
  WNDPROC procedure = nullptr;
  HICON icon = nullptr;
  HICON smallIcon = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  LPCSTR menuName = nullptr;  // a resource id or a name; null: no menu
};

// Null when no class of that name is registered.
const WindowClass* FindWindowClass(const char* name);
void ForgetWindowClasses();

}  // namespace platform::window
