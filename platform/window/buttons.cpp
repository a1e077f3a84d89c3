#include "platform/window/buttons.h"

#include <QKeyEvent>

#include "platform/window/procedure.h"

namespace platform::window {

PushButton::PushButton(HWND handle, bool dialogKeys, QWidget* parent)
    : QPushButton(parent), handle_(handle), dialogKeys_(dialogKeys) {
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this] { SendClicked(handle_); });
}

void PushButton::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Enter:
    case Qt::Key_Return:
      // In a dialog, Enter on a focused push button sends that button's command.
      if (dialogKeys_) SendClicked(handle_);
      else event->ignore();
      return;
    case Qt::Key_Escape:
      event->ignore();
      return;
    default:
      QPushButton::keyPressEvent(event);
  }
}

bool PushButton::event(QEvent* event) {
  // Mnemonics are served by mnemonics.h for every window, not by Qt's own
  // shortcut of the button's text.
  if (event->type() == QEvent::Shortcut) return true;
  return QPushButton::event(event);
}

CheckBox::CheckBox(HWND handle, bool automatic, QWidget* parent)
    : QCheckBox(parent), handle_(handle), automatic_(automatic) {
  connect(this, &QCheckBox::clicked, this, [this] { SendClicked(handle_); });
}

void CheckBox::nextCheckState() {
  if (automatic_) QCheckBox::nextCheckState();
}

bool CheckBox::event(QEvent* event) {
  if (event->type() == QEvent::Shortcut) return true;
  return QCheckBox::event(event);
}

}  // namespace platform::window
