#include "platform/window/top_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

#include "platform/window/buttons.h"
#include "platform/window/procedure.h"
#include "platform/window/responsive_wait.h"
#include "platform/window/window_record.h"
#include "platform/window/work_area.h"

namespace platform::window {

TopWindow::TopWindow(HWND handle, bool dialogKeys, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), handle_(handle), dialogKeys_(dialogKeys) {}

void TopWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window manager adds its frame after the window is mapped; look again
  // once it has, so that the frame too lies inside the work area.
  QTimer::singleShot(FrameSettleMs, this, [this] { KeepInWorkArea(this); });
}

void TopWindow::closeEvent(QCloseEvent* event) {
  // The procedure decides; DefWindowProcA destroys, the dialog manager cancels.
  event->ignore();
  // While work runs beside a responsive wait, the request waits for it.
  if (HoldCloseRequest(handle_)) return;
  CallProcedure(handle_, WM_CLOSE, 0, 0);
}

void TopWindow::keyPressEvent(QKeyEvent* event) {
  if (!dialogKeys_) {
    event->ignore();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Escape:
      SendCancel(handle_);
      return;
    case Qt::Key_Enter:
    case Qt::Key_Return:
      PressDefaultButton();
      return;
    default:
      event->ignore();
  }
}

void TopWindow::PressDefaultButton() {
  WindowRecord* window = FindWindowRecord(handle_);
  if (!window) return;
  // A focused push button is the default one while it has the focus.
  HWND chosen = nullptr;
  if (auto* focused = dynamic_cast<PushButton*>(QApplication::focusWidget())) {
    if (WindowRecord* button = FindWindowRecord(focused->handle());
        button && button->parent == handle_) {
      chosen = button->handle;
    }
  }
  if (!chosen) {
    for (HWND child : window->children) {
      WindowRecord* control = FindWindowRecord(child);
      if (control && control->kind == Kind::PushButton &&
          (control->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
        chosen = child;
        break;
      }
    }
  }
  if (chosen) {
    WindowRecord* button = FindWindowRecord(chosen);
    if (!button->widget || !button->widget->isEnabled()) return;
    SendClicked(chosen);  // its parent is this window
  } else {
    CallProcedure(handle_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  }
}

void TopWindow::RefuseStateWithoutBox() {
  WindowRecord* window = FindWindowRecord(handle_);
  if (!window) return;
  const Qt::WindowStates state = windowState();
  const bool refusedMinimize = (state & Qt::WindowMinimized) && !(window->style & WS_MINIMIZEBOX);
  const bool refusedMaximize = (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) && !(window->style & WS_MAXIMIZEBOX);
  if (!refusedMinimize && !refusedMaximize) return;
  // Some window managers offer these buttons whatever the window's hints say.
  QTimer::singleShot(0, this, [this] {
    setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    show();
    raise();
    activateWindow();
  });
}

bool TopWindow::focusNextPrevChild(bool next) {
  return dialogKeys_ ? QWidget::focusNextPrevChild(next) : false;
}

void TopWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    RefuseStateWithoutBox();
    return;
  }
  if (event->type() != QEvent::ActivationChange) return;
  WindowRecord* window = FindWindowRecord(handle_);
  if (!window || !window->shownOnce) return;
  const bool active = isActiveWindow();
  if (active == window->active) return;
  window->active = active;
  CallProcedure(handle_, WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0);
}

}  // namespace platform::window
