// Push buttons and check boxes. A click sends WM_COMMAND with BN_CLICKED to
// the parent window. Enter and Escape are left to the window (the dialog
// manager decides what they do); without dialog keys, mnemonics do nothing.
// User-interface thread only.
#pragma once

#include <QCheckBox>
#include <QPushButton>

#include "platform/win_types.h"

namespace platform::window {

class PushButton : public QPushButton {
 public:
  PushButton(HWND handle, bool dialogKeys, QWidget* parent);
  HWND handle() const { return handle_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  HWND handle_;
  bool dialogKeys_;
};

class CheckBox : public QCheckBox {
 public:
  // automatic: the box toggles itself when clicked.
  CheckBox(HWND handle, bool automatic, QWidget* parent);
  HWND handle() const { return handle_; }

 protected:
  void nextCheckState() override;
  bool event(QEvent* event) override;

 private:
  HWND handle_;
  bool automatic_;
};

}  // namespace platform::window
