// Whether Qt will find a display to open windows on, asked before the Qt
// application is made (Qt aborts when it finds none).
//
// A display is there when QT_QPA_PLATFORM names a platform that needs no
// display server (offscreen, minimal, vnc, linuxfb, eglfs), when
// WAYLAND_DISPLAY is set (and the platform is not forced to xcb), or when the
// X server that DISPLAY names accepts a connection.
//
// Threads: any; it reads the environment and opens and closes one socket.
#pragma once

namespace desktop {

bool DisplayAvailable();

// The one line printed when there is none.
const char* NoDisplayMessage();

}  // namespace desktop
