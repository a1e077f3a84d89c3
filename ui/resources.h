// The program's resources: dialog templates 101 (main window), 105 (About
// box) and 107 (configuration panel), menu 106, icons 103, 104, 110, 111 and
// bitmap 108 (XPM pictures under ui/images/).
#pragma once

// Registers every resource with the window system. Idempotent. Call on the
// user-interface thread, after platform::InitApplication, before any window.
void RegisterMarnivoResources();
