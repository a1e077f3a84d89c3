// Placing top-level windows on the screen's work area (its available
// geometry: the screen less panels and docks). Every window lies wholly inside
// it, frame included: a template position that would put part of the window
// outside is moved just far enough in, and DS_CENTER means the centre of the
// work area. The window manager's frame is known only after a window has been
// shown; until then the frame of the last window seen (or a typical caption
// and border) stands in for it, and KeepInWorkArea corrects the position once
// the real frame is known. User-interface thread only.
#pragma once

#include <QPoint>
#include <QSize>

class QWidget;

namespace platform::window {

// Where to put a window of client size `size` whose template asks for
// `wanted` (frame top-left, pixels; ignored when `centred`), on the screen of
// `near` (the owner; null for the primary screen).
QPoint PlaceInWorkArea(const QWidget* near, QSize size, QPoint wanted, bool centred);

// Moves a shown window back inside the work area if its frame reaches out.
void KeepInWorkArea(QWidget* window);

}  // namespace platform::window
