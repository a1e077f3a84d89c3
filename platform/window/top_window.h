// The Qt mirror of a template window (modeless window or modal dialog).
// Its close box sends WM_CLOSE (held while a responsive wait runs,
// responsive_wait.h); activation changes send WM_ACTIVATE. With
// dialog keys (modal dialogs) Tab moves the focus, Escape sends WM_COMMAND
// IDCANCEL and Enter the command of the focused or default push button, as
// the dialog manager does; without them (modeless template windows) Tab and
// Enter do nothing. A window without WS_MINIMIZEBOX (or WS_MAXIMIZEBOX) that
// the window manager minimizes (or maximizes) anyway is put back at once, so
// that a modal dialog never vanishes and leaves its blocked owner alone.
// User-interface thread only.
#pragma once

#include <QWidget>

#include "platform/win_types.h"

namespace platform::window {

class TopWindow : public QWidget {
 public:
  TopWindow(HWND handle, bool dialogKeys, QWidget* parent, Qt::WindowFlags flags);
  HWND handle() const { return handle_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void changeEvent(QEvent* event) override;

 private:
  // How long after showing the frame is measured and the window kept inside
  // the work area (work_area.h).
  static constexpr int FrameSettleMs = 150;
  void PressDefaultButton();
  void RefuseStateWithoutBox();

  HWND handle_;
  bool dialogKeys_;
};

}  // namespace platform::window
