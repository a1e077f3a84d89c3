// Dialog units: a template's positions and sizes are measured in quarters of
// a horizontal base and eighths of a vertical base, both in pixels.
//
// The font is the template's typeface when installed, otherwise Liberation
// Sans (metric-compatible with Arial, installed by scripts/lib/common.sh),
// otherwise the nearest sans font. The templates were laid out for a font
// narrower than these, and the main window's read-outs hold texts such as
// "-25.000000" in 31 units, so the horizontal base is 5/4 of the font's
// average character width (unrounded, over the 52 letters) and the vertical
// base its line spacing, rounded up: every template text then fits the
// rectangle it was laid out for, at any scale (tests/ui/text_fit_test.cpp).
// User-interface thread only (needs the application for font metrics).
#pragma once

#include <QFont>
#include <QRect>

#include "platform/window/resource_registry.h"

namespace platform::window {

struct DialogUnits {
  QFont font;
  int baseX = 8;  // horizontal base, pixels
  int baseY = 16; // vertical base, pixels

  int X(int units) const { return (units * baseX + 2) / 4; }
  int Y(int units) const { return (units * baseY + 4) / 8; }
  QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
};

DialogUnits DialogUnitsOf(const DialogTemplate& dialogTemplate);

}  // namespace platform::window
