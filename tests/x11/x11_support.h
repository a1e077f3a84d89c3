// Shared by the desktop tests: the program's windows as the X desktop shows
// them, and the user's input on them as real X events. Every function here
// runs on the e2e driver thread (tests/e2e/program_driver.h); the ones that
// read a widget hop to the user-interface thread and back.
#pragma once

#include <QPoint>
#include <QRect>
#include <string>

#include "platform/win_types.h"
#include "tests/x11/x_session.h"

namespace desktop {

// Where screenshots go: $MARNIVO_X11_SHOTS or the build's
// x11-screenshots folder, with the scale in the name.
std::string ShotPath(const std::string& name);

// The centre of a control (or window) in X screen pixels (device pixels).
QPoint ScreenCentre(HWND window);
// The native X window of a top-level window, as xdotool takes it.
std::string XWindowOf(HWND window);
// The window's frame and the screen's work area, in logical pixels.
QRect FrameOf(HWND window);
QRect WorkAreaOf(HWND window);
// True once the window is visible and the window manager's frame is around it.
bool Framed(HWND window);

// A left click at the centre of `window` (a control), with the real pointer.
bool ClickOn(HWND window);
// Activates the top-level window (the window manager gives it the keyboard).
bool Activate(HWND window);
// Presses and releases keys one after the other: xdotool key names separated
// by blanks ("alt+r", "Prior Prior", "Escape").
bool Keys(const std::string& keys);

}  // namespace desktop
