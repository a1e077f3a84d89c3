// What a user's keyboard and the boxes do in the real main window: every
// mnemonic of template 101 acts on the first press, a control's mnemonic
// winning over the menu's; the notice box leaves the main window usable,
// while a device-error box shown inside START keeps the window blocked so
// that START cannot be entered again underneath it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "platform/window/window.h"
#include "platform/window/window_record.h"
#include "tests/ui/program_harness.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using KeysAndBoxesTest = ProgramTest;

QWidget* WidgetOf(HWND window) {
  auto* record = platform::window::FindWindowRecord(window);
  return record ? record->widget.data() : nullptr;
}

QMessageBox* ShownBox() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  return nullptr;
}

// Runs `check` on each real (not recorded) message box that appears, then
// closes it, for as long as the returned timer lives.
std::unique_ptr<QTimer> WhenBoxShows(std::function<void(QMessageBox*)> check) {
  auto timer = std::make_unique<QTimer>();
  QObject::connect(timer.get(), &QTimer::timeout, [check = std::move(check)] {
    if (QMessageBox* box = ShownBox()) {
      check(box);
      box->accept();
    }
  });
  timer->start(5);
  return timer;
}

TEST_F(KeysAndBoxesTest, EveryMnemonicActsOnTheFirstPress) {
  RunProgram([&] {
    HWND w = MainWindow;
    QWidget* main = WidgetOf(w);
    ASSERT_NE(main, nullptr);
    main->activateWindow();

    // Alt+R: Reset to defaults.
    SendDlgItemMessageA(w, 1005, TBM_SETPOS, 1, 10);
    QTest::keyClick(main, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(Position(w, 1005), 50);

    // Alt+S and Alt+L: the preset notices ("&Save presets" wins over the
    // icon button "&START", whose text is not shown).
    for (Qt::Key key : {Qt::Key_S, Qt::Key_L}) {
      boxes.clear();
      QTest::keyClick(main, key, Qt::AltModifier);
      ASSERT_EQ(boxes.size(), 1u) << key;
      EXPECT_EQ(boxes[0].text, "Sorry, not done yet !");
      EXPECT_EQ(EngineStopped, 1);
    }

    // Alt+F and Alt+H: letters no control uses open their menus.
    auto* bar = main->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    for (Qt::Key key : {Qt::Key_F, Qt::Key_H}) {
      // Menu shortcuts act in the active window.
      main->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(main));
      QTest::keyClick(main, key, Qt::AltModifier);
      EXPECT_TRUE(WaitUntil([&] { return bar->activeAction() != nullptr && bar->activeAction()->menu() &&
                                         bar->activeAction()->menu()->isVisible(); },
                            std::chrono::seconds(5)))
          << key;
      if (QMenu* menu = bar->activeAction() ? bar->activeAction()->menu() : nullptr) menu->close();
      WaitUntil([&] { return QApplication::activePopupWidget() == nullptr; }, std::chrono::seconds(5));
    }
    // Alt+C: the "&Configure" button, not the "&Configure" menu.
    std::string opened;
    WhenDialogOpens([&](HWND dialog) {
      char caption[64] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      opened = caption;
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    QTest::keyClick(main, Qt::Key_C, Qt::AltModifier);
    OpenDialog = nullptr;
    EXPECT_EQ(opened, "Config panel");

  });
}

TEST_F(KeysAndBoxesTest, StartIsClickableWhileTheNoticeIsUp) {
  RunProgram([&] {
    HWND w = MainWindow;
    platform::SetMessageBoxObserver({});  // real boxes from here on
    bool modal = true;
    bool started = false;
    auto watching = WhenBoxShows([&](QMessageBox* box) {
      modal = box->isModal() || QApplication::activeModalWidget() != nullptr;
      QTest::mouseClick(WidgetOf(GetDlgItem(w, IDC_START)), Qt::LeftButton);
      started = EngineStopped == 0;
    });
    SendMessageA(w, WM_COMMAND, IDC_SAVE_PRESETS, 0);
    watching.reset();
    EXPECT_FALSE(modal);
    EXPECT_TRUE(started);
    EXPECT_EQ(Text(w, IDC_STATUS), "Equalizer running...");
  });
}

TEST_F(KeysAndBoxesTest, ADeviceErrorBoxInsideStartBlocksTheWindow) {
  RunProgram([&] {
    HWND w = MainWindow;
    platform::SetMessageBoxObserver({});
    sound->FailNextPlaybackOpen(MMSYSERR_ALLOCATED, "busy");
    bool modal = false;
    int shown = 0;
    auto watching = WhenBoxShows([&](QMessageBox*) {
      ++shown;
      modal = QApplication::activeModalWidget() != nullptr;
      // A click on START under the box is not delivered: START is not entered again.
      QTest::mouseClick(WidgetOf(GetDlgItem(w, IDC_START)), Qt::LeftButton);
    });
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    EXPECT_GE(shown, 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(EngineStopped, 0);  // entered once: running, as after any START
    SendMessageA(w, WM_COMMAND, IDC_START, 0);
    watching.reset();
    EXPECT_EQ(EngineStopped, 1);
  });
}

}  // namespace
}  // namespace ui_test
