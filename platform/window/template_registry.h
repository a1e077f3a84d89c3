// Lookup of the dialog and menu templates that resource_registry.h registers.
// User-interface thread only.
#pragma once

#include "platform/window/resource_registry.h"

namespace platform::window {

// name is a MAKEINTRESOURCE id or "#id". Null when none is registered.
const DialogTemplate* FindDialogTemplate(LPCSTR name);
const MenuTemplate* FindMenuTemplate(LPCSTR name);

}  // namespace platform::window
