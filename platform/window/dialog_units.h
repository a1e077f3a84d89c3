// Dialog units: a template's positions and sizes are measured in quarters of
// its font's average character width and eighths of its height. The font is
// the template's typeface when installed, otherwise the nearest sans font.
// User-interface thread only (needs the application for font metrics).
#pragma once

#include <QFont>
#include <QRect>

#include "platform/window/resource_registry.h"

namespace platform::window {

struct DialogUnits {
  QFont font;
  int baseX = 8;  // average character width, pixels
  int baseY = 16; // character height, pixels

  int X(int units) const { return (units * baseX + 2) / 4; }
  int Y(int units) const { return (units * baseY + 4) / 8; }
  QRect Rect(int x, int y, int cx, int cy) const { return QRect(X(x), Y(y), X(cx), Y(cy)); }
};

DialogUnits DialogUnitsOf(const DialogTemplate& dialogTemplate);

}  // namespace platform::window
