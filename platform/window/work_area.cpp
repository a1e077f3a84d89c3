#include "platform/window/work_area.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace platform::window {
namespace {

// The frame last measured on a shown window; a caption and thin borders
// until one has been.
QMargins& KnownFrame() {
  static QMargins frame(4, 30, 4, 4);
  return frame;
}

QRect WorkArea(const QWidget* near) {
  QScreen* screen = near ? near->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The frame's top-left that keeps a frame of `outer` size inside `area`; the
// top-left corner wins when the window is larger than the area.
QPoint Clamp(QPoint at, QSize outer, const QRect& area) {
  const int x = std::max(area.left(), std::min(at.x(), area.left() + area.width() - outer.width()));
  const int y = std::max(area.top(), std::min(at.y(), area.top() + area.height() - outer.height()));
  return QPoint(x, y);
}

}  // namespace

QPoint PlaceInWorkArea(const QWidget* near, QSize size, QPoint wanted, bool centred) {
  const QRect area = WorkArea(near);
  const QMargins& frame = KnownFrame();
  const QSize outer(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom());
  if (centred) wanted = area.center() - QPoint(outer.width() / 2, outer.height() / 2);
  return Clamp(wanted, outer, area);
}

void KeepInWorkArea(QWidget* window) {
  if (!window || !window->isWindow() || !window->isVisible()) return;
  const QRect outer = window->frameGeometry();
  const QRect inner = window->geometry();
  const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                       outer.bottom() - inner.bottom());
  if (frame != QMargins() && frame.left() >= 0 && frame.top() >= 0) KnownFrame() = frame;
  const QRect area = WorkArea(window);
  const QPoint at = Clamp(outer.topLeft(), outer.size(), area);
  if (at != outer.topLeft()) window->move(at);
}

}  // namespace platform::window
