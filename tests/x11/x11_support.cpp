/*
 * Turns a window handle into what the X desktop shows of it and aims xdotool at the result. Widget
 * reads run as lambdas on the user-interface thread and hand back plain values, while xdotool is
 * started from the calling thread. A handle without a widget gives a marker, such as (-1, -1) or
 * an empty string, which ClickOn and Activate turn into false before any input is sent.
 */
#include "tests/x11/x11_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/window/window_record.h"
#include "tests/e2e/program_driver.h"

namespace desktop {
namespace {

QWidget* WidgetOf(HWND window) {
  auto* record = platform::window::FindWindowRecord(window);
  return record ? record->widget.data() : nullptr;
}

template <typename F>
bool OnUiThreadBool(F fn) {
  return e2e::OnUiThread([&fn] { return fn() ? 1 : 0; }) != 0;
}

}  // namespace

std::string ShotPath(const std::string& name) {
  const char* folder = std::getenv("MARNIVO_X11_SHOTS");
  const char* scale = std::getenv("QT_SCALE_FACTOR");
  // Rounded, not cut off: "1.15" times 100 falls just below 115 in binary and must still give 115.
  const int percent = static_cast<int>(std::lround((scale ? std::atof(scale) : 1.0) * 100));
  return std::string(folder ? folder : MARNIVO_X11_SHOTS) + "/x11_" + std::to_string(percent) + "_" + name;
}

QPoint ScreenCentre(HWND window) {
  return e2e::OnUiThread([window] {
    QWidget* widget = WidgetOf(window);
    if (!widget) return QPoint(-1, -1);
    const QPoint logical = widget->mapToGlobal(widget->rect().center());
    const qreal ratio = widget->devicePixelRatioF();
    // Qt answers in logical pixels and xdotool wants device pixels: (100, 50) at ratio 1.5 becomes
    // (150, 75).
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
  });
}

std::string XWindowOf(HWND window) {
  return e2e::OnUiThread([window] {
    QWidget* widget = WidgetOf(window);
    return widget ? std::to_string(static_cast<unsigned long>(widget->window()->winId())) : std::string();
  });
}

QRect FrameOf(HWND window) {
  return e2e::OnUiThread([window] {
    QWidget* widget = WidgetOf(window);
    return widget ? widget->frameGeometry() : QRect();
  });
}

QRect WorkAreaOf(HWND window) {
  return e2e::OnUiThread([window] {
    QWidget* widget = WidgetOf(window);
    QScreen* screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
  });
}

bool Framed(HWND window) {
  return OnUiThreadBool([window] {
    QWidget* widget = WidgetOf(window);
    // frameGeometry includes the window manager's decorations, so the two rectangles are equal
    // while there is no frame.
    return widget && widget->isVisible() && widget->frameGeometry() != widget->geometry();
  });
}

bool ClickOn(HWND window) {
  const QPoint at = ScreenCentre(window);
  if (at.x() < 0) return false;
  // --sync waits for the pointer to arrive, so the click cannot land at the old place.
  return XDoTool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())}) &&
         XDoTool({"click", "1"});
}

bool Activate(HWND window) {
  const std::string id = XWindowOf(window);
  return !id.empty() && XDoTool({"windowactivate", "--sync", id});
}

bool Keys(const std::string& keys) {
  std::vector<std::string> command{"key", "--clearmodifiers", "--delay", "40"};
  std::istringstream names(keys);
  for (std::string name; names >> name;) command.push_back(name);
  return XDoTool(command);
}

}  // namespace desktop
