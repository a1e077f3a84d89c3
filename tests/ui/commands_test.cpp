// The commands of the main window that are not START/STOP or the sliders:
// presets, readme, link toggle, the dialogs, unknown ids, and the failure
// box when a dialog cannot be made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <string>

#include "engine/engine.h"
#include "platform/window/resource_registry.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/commands.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/resources.h"

namespace ui_test {
namespace {

using CommandsTest = ProgramTest;

// The buffer is zeroed, so a window without text gives an empty string; longer captions are cut to
// 127 characters.
std::string Caption(HWND window) {
  char text[128] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

TEST_F(CommandsTest, PresetButtonsShowTheNoticeAndChangeNothing) {
  RunProgram([&] {
    HWND w = MainWindow;
    for (int id : {IDC_SAVE_PRESETS, IDC_LOAD_PRESETS}) {
      // The list is emptied for each button, so the count of one below belongs to this press
      // alone.
      boxes.clear();
      SendMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      ASSERT_EQ(boxes.size(), 1u) << id;
      EXPECT_EQ(boxes[0].text, "Sorry, not done yet !");
      EXPECT_EQ(boxes[0].caption, "Marnivo : Message ");
      EXPECT_EQ(boxes[0].style, MB_ICONHAND | MB_OK | MB_NOTICE_MODELESS);
      // The notice has no owner, unlike the dialog failure box, which belongs to the main window.
      EXPECT_EQ(boxes[0].owner, nullptr);
      EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to start the Equalizer...");
    }
  });
}

TEST_F(CommandsTest, ReadmeAndUnknownIdsDoNothing) {
  RunProgram([&] {
    HWND w = MainWindow;
    // Both the return value and the absence of side effects matter: no box may be recorded and no
    // dialog left open. Id 0 is included as the lowest value a command can carry.
    for (int id : {IDM_README, 4242, 0})
      EXPECT_EQ(SendMessageA(w, WM_COMMAND, id, 0), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(OpenDialog, nullptr);
  });
}

TEST_F(CommandsTest, LinkCheckBoxTogglesTheFlag) {
  RunProgram([&] {
    HWND w = MainWindow;
    // The click goes through the control and not straight to the parent, so the tick and the
    // LinkChannels flag are tested together.
    SendDlgItemMessageA(w, IDC_LINK, BM_CLICK, 0, 0);
    EXPECT_EQ(SendDlgItemMessageA(w, IDC_LINK, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_EQ(LinkChannels, 1);
    SendDlgItemMessageA(w, IDC_LINK, BM_CLICK, 0, 0);
    EXPECT_EQ(LinkChannels, 0);
  });
}

// Button and menu item reach the same dialog; the dialog is owned by the
// main window.
TEST_F(CommandsTest, ButtonsAndMenuItemsOpenTheirDialogs) {
  struct Case { int command; const char* caption; };
  const Case cases[] = {{IDC_CONFIGURE, "Config panel"}, {IDM_CONFIG, "Config panel"},
                        {IDC_LOGO, "About Marnivo"},     {IDM_ABOUT, "About Marnivo"}};
  RunProgram([&] {
    HWND w = MainWindow;
    for (const Case& c : cases) {
      std::string seen;
      HWND owner = nullptr;
      // Caption and owner are copied out while the dialog exists. The cancel at the end is needed
      // because the command sent below returns only when the modal dialog has ended.
      WhenDialogOpens([&](HWND dialog) {
        seen = Caption(dialog);
        // For a popup dialog GetParent returns the owner window, which is what the check after the
        // loop compares.
        owner = GetParent(dialog);
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      });
      SendMessageA(w, WM_COMMAND, c.command, 0);
      EXPECT_EQ(seen, c.caption) << c.command;
      EXPECT_EQ(owner, w);
      EXPECT_EQ(OpenDialog, nullptr);
    }
    EXPECT_TRUE(boxes.empty());
  });
}

TEST_F(CommandsTest, DialogThatCannotBeMadeShowsTheFailureBox) {
  RunProgram([&] {
    HWND w = MainWindow;
    // Registering a null template under the id takes the About box away, so its creation fails.
    platform::RegisterDialogTemplate(IDD_ABOUT_BOX, nullptr);
    SendMessageA(w, WM_COMMAND, IDM_ABOUT, 0);
    // The templates are put back before the first ASSERT, which would leave the lambda on failure
    // and keep the About box missing for later tests.
    RegisterMarnivoResources();
    ASSERT_EQ(boxes.size(), 1u);
    // The escape is the single byte for e-grave in the Windows Western code page. It ends before
    // the m, which is no hexadecimal digit.
    EXPECT_EQ(boxes[0].text, "Probl\xE8me DialogBox");
    EXPECT_EQ(boxes[0].caption, "Erreur");
    EXPECT_EQ(boxes[0].style, MB_ICONEXCLAMATION | MB_OK);
    EXPECT_EQ(boxes[0].owner, w);
    EXPECT_EQ(Text(w, IDC_STATUS), "Push PLAY to start the Equalizer...");
  });
}

// The main window is a modeless template window: Enter and Tab press and move
// nothing (START is its default button).
TEST_F(CommandsTest, EnterAndTabDoNotPressStart) {
  RunProgram([&] {
    // Keys need a widget to go to. If nothing has the focus, the visible top-level window whose
    // title begins with the program's name takes its place.
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle().startsWith("Marnivo v 1.99")) target = top;
    }
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, Qt::Key_Return);
    QTest::keyClick(target, Qt::Key_Enter);
    QTest::keyClick(target, Qt::Key_Tab);
    // Tab may have changed the focus, so the last Return goes to whatever holds it now; a START
    // button reached that way must not be pressed either.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : target, Qt::Key_Return);
    EXPECT_EQ(EngineStopped, 1);
    EXPECT_FALSE(sound->CaptureOpen());
    EXPECT_EQ(Text(MainWindow, IDC_STATUS), "Push PLAY to start the Equalizer...");
  });
}

}  // namespace
}  // namespace ui_test
