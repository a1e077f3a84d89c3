// Makes a window from a dialog template: the top-level record and its Qt
// mirror, the menu bar, and the controls in template order. Sends nothing.
// User-interface thread only.
#pragma once

#include "platform/window/resource_registry.h"
#include "platform/window/window.h"

namespace platform::window {

struct BuildRequest {
  const DialogTemplate* dialogTemplate = nullptr;
  HWND owner = nullptr;
  DLGPROC dialogProc = nullptr;
  bool modal = false;  // modal dialogs get the dialog manager's keys
};

// Null when the template names an unknown class or control kind.
HWND BuildTemplateWindow(const BuildRequest& request);

}  // namespace platform::window
