// The About box: its results for OK, Esc and the close box, and the web
// button that asks the shell to open the page while the box stays open.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "platform/window/application.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/about_box.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using AboutBoxTest = ProgramTest;

// The call runs the box's own modal loop and returns only when the box ends, with the result the
// box ended with. What should happen inside it must therefore be scheduled with WhenDialogOpens
// beforehand.
INT_PTR ShowAboutBox() {
  return DialogBoxParamA(AppInstance, MAKEINTRESOURCE(IDD_ABOUT_BOX), MainWindow, AboutBoxProc, 0);
}

TEST_F(AboutBoxTest, OkEscAndCloseBoxEndItWithTheirValues) {
  RunProgram([&] {
    WhenDialogOpens([](HWND dialog) { SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0); });
    EXPECT_EQ(ShowAboutBox(), 1);
    // The box was opened straight through DialogBoxParamA and not by a command to the main window,
    // so the test clears OpenDialog itself before the next box.
    OpenDialog = nullptr;

    WhenDialogOpens([](HWND) {
      // Esc and the close box are tried on the Qt widget, so the result depends on the platform
      // layer turning both into the cancel path, which ends the box with 0.
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(ShowAboutBox(), 0);
    OpenDialog = nullptr;

    WhenDialogOpens([](HWND) {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      box->close();
    });
    EXPECT_EQ(ShowAboutBox(), 0);
    OpenDialog = nullptr;
  });
}

TEST_F(AboutBoxTest, WebButtonTwiceAsksTheShellTwiceAndTheBoxStaysOpen) {
  RunProgram([&] {
    bool openAfterFirst = false;
    bool openAfterSecond = false;
    HWND seen = nullptr;
    WhenDialogOpens([&](HWND dialog) {
      // The handle outlives the box only as a value to compare with the recorded owners; it is not
      // used as a window after the box has gone.
      seen = dialog;
      char caption[128] = {};
      GetDlgItemTextA(dialog, IDC_WEB_BUTTON, caption, sizeof caption);
      EXPECT_STREQ(caption, WebAddress);
      EXPECT_TRUE(platform::SaveWindowImage(dialog, ScreenshotPath("about_box.png").c_str()));
      SendDlgItemMessageA(dialog, IDC_WEB_BUTTON, BM_CLICK, 0, 0);
      // The state is stored here, while the box still runs, because by the time the checks below
      // execute the box has been ended by IDOK.
      openAfterFirst = IsWindow(dialog) && OpenDialog == dialog;
      SendDlgItemMessageA(dialog, IDC_WEB_BUTTON, BM_CLICK, 0, 0);
      openAfterSecond = IsWindow(dialog) && OpenDialog == dialog;
      SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(MainWindow, WM_COMMAND, IDC_LOGO, 0);
    EXPECT_TRUE(openAfterFirst);
    EXPECT_TRUE(openAfterSecond);
    ASSERT_EQ(shellCalls.size(), 2u);
    for (const auto& call : shellCalls) {
      EXPECT_EQ(call.operation, "open");
      EXPECT_EQ(call.file, WebAddress);
      EXPECT_EQ(call.owner, seen);
    }
  });
}

TEST_F(AboutBoxTest, OtherCommandsAndMessagesAreNotItsOwn) {
  RunProgram([&] {
    WhenDialogOpens([&](HWND dialog) {
      // A return of 0 tells the dialog layer that the procedure did not handle the message.
      // Calling the procedure directly makes that value visible, and the box must still exist
      // afterwards.
      EXPECT_EQ(AboutBoxProc(dialog, WM_COMMAND, 4242, 0), 0);
      EXPECT_EQ(AboutBoxProc(dialog, WM_TIMER, 0, 0), 0);
      EXPECT_TRUE(IsWindow(dialog));
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageA(MainWindow, WM_COMMAND, IDM_ABOUT, 0);
    EXPECT_TRUE(shellCalls.empty());
  });
}

}  // namespace
}  // namespace ui_test
