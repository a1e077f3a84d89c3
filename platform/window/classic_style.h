// The look of the two controls whose drawing the templates rely on: a
// trackbar has a plain channel with no fill between an end and the thumb, and
// a group box has its title on the frame line (the controls laid out just
// below the top of a group box assume so). Both are drawn with Qt's "Windows"
// style, which does that whatever the desktop's style; every other control
// keeps the desktop's look. The style belongs to the application and goes
// with it. User-interface thread only.
#pragma once

class QStyle;

namespace platform::window {

// Null only when no application exists.
QStyle* ClassicStyle();

}  // namespace platform::window
