// Keyboard mnemonics ("&Reset to defaults": Alt+R) of the push buttons and
// check boxes of every template window, modeless ones included, acting on the
// first press as the dialog manager does: the control is clicked (a check box
// toggles), so its parent gets WM_COMMAND BN_CLICKED.
//
// A control's mnemonic wins over a menu-bar title with the same letter
// ("&Configure" button and "&Configure" menu: the button); the menu stays
// reachable with Alt+F and the arrow keys, and its one item does what the
// button does. When several controls share a letter, a control whose text is
// shown wins over one that shows an image instead ("&Save presets" over the
// icon button "&START"), then the first in template order. Letters that no
// control uses go on to the menu bar. Disabled or hidden controls take no
// mnemonic.
//
// Installed once on the application by InitApplication. User-interface thread.
#pragma once

#include "platform/win_types.h"

namespace platform::window {

void InstallMnemonics();

// The control of `window` that Alt+`letter` clicks, or null.
HWND MnemonicTarget(HWND window, char letter);

}  // namespace platform::window
