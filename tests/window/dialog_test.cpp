// Template windows and modal dialogs: the dialog manager's keys in modal
// dialogs, none in modeless template windows, closing and destruction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/kernel/kernel.h"
#include "platform/window/application.h"
#include "platform/window/mnemonics.h"
#include "window_test_support.h"

namespace {

using window_test::Log;
using window_test::LogOf;
using window_test::WidgetOf;

// Builds windows from registered templates and checks their behaviour through both the Win32 calls
// and the Qt widgets behind them. The modeless window and the modal dialogs record the messages
// they get in one shared log, which the tests read with Log, LogOf and Commands. Since the log is
// shared, it has to be cleared after set-up steps whose messages would spoil the counts. Modal
// tests queue their input first, because DialogBoxParamA blocks until the dialog has ended.
constexpr int kModelessId = 9201;
constexpr int kModalId = 9202;
constexpr int kBrokenId = 9203;
constexpr int kMenuId = 9204;

// The order of these entries is compared with the created children in
// RunsTheClassProcedureAndKeepsTemplateOrder, and kModeless gives their number as 7, so a new
// control affects both places.
const platform::DialogControl kModelessControls[] = {
    {WC_BUTTONA, "&Quit", 1, 10, 100, 40, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {WC_BUTTONA, "&START", 1001, 60, 100, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {WC_STATICA, "Static", 1021, 10, 10, 100, 12, SS_CENTERIMAGE, WS_EX_STATICEDGE | WS_EX_TRANSPARENT},
    {WC_BUTTONA, "Link both", 1040, 14, 40, 80, 12, BS_AUTOCHECKBOX | WS_TABSTOP, 0},
    // Framing group after the box it frames, as in the main window.
    {WC_BUTTONA, "Group", -1, 8, 30, 120, 40, BS_GROUPBOX, 0},
    {WC_BUTTONA, "Off", 1069, 14, 75, 80, 12, BS_AUTOCHECKBOX | WS_DISABLED | WS_TABSTOP, 0},
    {WC_STATICA, "Static", 1062, 120, 10, 40, 11, SS_SUNKEN, 0},
};
const platform::MenuItem kFileItems[] = {{"&Exit", 40001}};
// The entry with a null text becomes a separator and counts as an item, hence the 3 in kPopups.
const platform::MenuItem kHelpItems[] = {{"Readme file", 40002}, {nullptr, 0}, {"&About", 40003}};
const platform::MenuPopup kPopups[] = {{"&File", kFileItems, 1}, {"&Help", kHelpItems, 3}};
const platform::MenuTemplate kMenu = {kPopups, 2};
// The class name "WindowTest" gives this window a class procedure, which is why it can be created
// with a null dialog procedure and still record its messages.
const platform::DialogTemplate kModeless = {
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 200, 120, nullptr,
    "WindowTest", "Modeless", 8, "MS Sans Serif", 400, 0, 0, kModelessControls, 7};

const platform::DialogControl kModalControls[] = {
    {WC_BUTTONA, "OK", IDOK, 10, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {WC_BUTTONA, "Cancel", IDCANCEL, 70, 40, 50, 14, BS_PUSHBUTTON | WS_TABSTOP, 0},
    {WC_STATICA, "Text", 1036, 10, 10, 100, 10, SS_CENTER, 0},
};
const platform::DialogTemplate kModal = {
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT, 0, 0, 0, 130, 60,
    nullptr, nullptr, "Modal", 8, "MS Sans Serif", 400, 0, 0, kModalControls, 3};

// The control class is unknown, so the child cannot be made and the creation of the whole window
// has to fail.
const platform::DialogControl kBrokenControls[] = {{"NoSuchClass", "", 5, 0, 0, 10, 10, 0, 0}};
const platform::DialogTemplate kBroken = {WS_POPUP, 0, 0, 0, 50, 50, nullptr, nullptr, "Broken",
                                          8, "MS Sans Serif", 400, 0, 0, kBrokenControls, 1};
const platform::DialogTemplate kWithMenu = {
    WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 0, 0, 100, 50, MAKEINTRESOURCE(kMenuId), "WindowTest",
    "Menu", 8, "MS Sans Serif", 400, 0, 0, nullptr, 0};

// Called at the start of many tests in the same process, so registering the same ids again has to
// be harmless.
void RegisterTemplates() {
  window_test::RegisterTestClass();
  platform::RegisterDialogTemplate(kModelessId, &kModeless);
  platform::RegisterDialogTemplate(kModalId, &kModal);
  platform::RegisterDialogTemplate(kBrokenId, &kBroken);
  platform::RegisterMenuTemplate(kMenuId, &kMenu);
  // The same number serves as a menu id and a dialog id; the two kinds of template are looked up
  // separately.
  platform::RegisterDialogTemplate(kMenuId, &kWithMenu);
}

// Gives the low words of the recorded WM_COMMAND messages in order of arrival, which are control
// ids or menu item ids. The notification code in the high word is dropped, so tests that care
// about it read LogOf directly.
std::vector<WORD> Commands() {
  std::vector<WORD> ids;
  for (const auto& r : LogOf(WM_COMMAND)) ids.push_back(LOWORD(r.wParam));
  return ids;
}

class ModelessWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTemplates();
    Log().clear();
    window_ = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kModelessId), nullptr, nullptr, 0);
    ASSERT_NE(nullptr, window_);
    // Drops what creation itself sent, so that tests can count from an empty log.
    Log().clear();
  }
  void TearDown() override {
    // Several tests destroy the window themselves, and a second DestroyWindow would be refused.
    if (IsWindow(window_)) DestroyWindow(window_);
    Log().clear();
  }
  void Show() {
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
    // Simulated keys and clicks need a window that is on screen. A failed ASSERT leaves just this
    // helper; the calling test goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(WidgetOf(window_)));
  }
  QWidget* Control(int id) { return WidgetOf(GetDlgItem(window_, id)); }
  HWND window_ = nullptr;
};

TEST_F(ModelessWindow, RunsTheClassProcedureAndKeepsTemplateOrder) {
  EXPECT_EQ(nullptr, GetParent(window_));
  EXPECT_EQ(window_, GetParent(GetDlgItem(window_, 1021)));
  EXPECT_EQ(1021, GetDlgCtrlID(GetDlgItem(window_, 1021)));
  // The record keeps the children in template order. Qt's own child list differs, since group
  // boxes are moved behind what they frame, so it could not be used for this check.
  const auto* record = platform::window::FindWindowRecord(window_);
  ASSERT_EQ(7u, record->children.size());
  int ids[7];
  for (int i = 0; i < 7; ++i) ids[i] = GetDlgCtrlID(record->children[i]);
  EXPECT_EQ((std::vector<int>{1, 1001, 1021, 1040, -1, 1069, 1062}), std::vector<int>(ids, ids + 7));
  EXPECT_FALSE(WidgetOf(window_)->isVisible());  // no WS_VISIBLE: hidden until shown
  // The typeface is missing here: an installed sans font stands in.
  EXPECT_TRUE(QFontDatabase::hasFamily(WidgetOf(window_)->font().family()));
}

TEST_F(ModelessWindow, FirstShowingSendsActivateOnce) {
  Show();
  ASSERT_EQ(1u, LogOf(WM_ACTIVATE).size());
  EXPECT_NE(WA_INACTIVE, LOWORD(LogOf(WM_ACTIVATE)[0].wParam));
  ShowWindow(window_, SW_SHOW);
  // Lets a late activation event arrive before the second count; without it, a repeated
  // WM_ACTIVATE could go unnoticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(1u, LogOf(WM_ACTIVATE).size());
}

TEST_F(ModelessWindow, TabAndEnterDoNothing) {
  Show();
  QWidget* start = Control(1001);
  start->setFocus();
  ASSERT_TRUE(start->hasFocus());
  // Qt would normally move the focus on Tab. Modeless windows do not get the dialog manager's
  // keys, so the focus has to stay where it is.
  QTest::keyClick(start, Qt::Key_Tab);
  EXPECT_TRUE(start->hasFocus());
  QTest::keyClick(start, Qt::Key_Return);
  QTest::keyClick(start, Qt::Key_Enter);
  // Sent to the window as well as to the focused button: START is a default push button, and Enter
  // must not press it by either way.
  QTest::keyClick(WidgetOf(window_), Qt::Key_Return);
  QTest::keyClick(start, Qt::Key_Escape);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(IsWindow(window_));
}

// Mnemonics act in modeless windows too, on the first press; a disabled
// control takes none.
TEST_F(ModelessWindow, MnemonicsClickTheirButton) {
  Show();
  QWidget* start = Control(1001);
  start->setFocus();
  // Alt+S matches the letter marked in "&START". One press must give exactly one command, neither
  // none nor a focus change first.
  QTest::keyClick(start, Qt::Key_S, Qt::AltModifier);
  ASSERT_EQ(1u, Commands().size());
  EXPECT_EQ(1001, LOWORD(LogOf(WM_COMMAND)[0].wParam));
  // The search ignores case: 'q' finds "&Quit", and 'S' below stands for the same letter as the
  // key pressed above.
  EXPECT_EQ(GetDlgItem(window_, 1), platform::window::MnemonicTarget(window_, 'q'));
  EXPECT_EQ(nullptr, platform::window::MnemonicTarget(window_, 'x'));
  EnableWindow(GetDlgItem(window_, 1001), FALSE);
  // The same letter clicked the button above, so the null result comes from disabling it.
  EXPECT_EQ(nullptr, platform::window::MnemonicTarget(window_, 'S'));
}

TEST_F(ModelessWindow, ButtonsSendClicked) {
  Show();
  QTest::mouseClick(Control(1001), Qt::LeftButton);
  ASSERT_EQ(1u, LogOf(WM_COMMAND).size());
  // For a control's notification, wParam packs the control id in the low word and the code in the
  // high word, and lParam carries the control's handle.
  const auto command = LogOf(WM_COMMAND)[0];
  EXPECT_EQ(1001, LOWORD(command.wParam));
  EXPECT_EQ(BN_CLICKED, HIWORD(command.wParam));
  EXPECT_EQ(reinterpret_cast<LPARAM>(GetDlgItem(window_, 1001)), command.lParam);
}

TEST_F(ModelessWindow, CheckBoxTogglesItselfThroughTheGroupBox) {
  Show();
  // The click goes 6 pixels in from the left edge at half height, where the check mark is drawn,
  // to be sure it lands on the active part of a box wider than its text.
  QWidget* box = Control(1040);
  // The group box lies over the check box's area but takes no clicks.
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
  EXPECT_EQ(BST_CHECKED, static_cast<WPARAM>(SendDlgItemMessageA(window_, 1040, BM_GETCHECK, 0, 0)));
  EXPECT_EQ(std::vector<WORD>{1040}, Commands());
  EXPECT_EQ(BN_CLICKED, HIWORD(LogOf(WM_COMMAND)[0].wParam));
  Log().clear();
  // Changing the state by message is silent; a click on the box is what sends WM_COMMAND. The log
  // was cleared just before to tell the two apart.
  SendDlgItemMessageA(window_, 1040, BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_EQ(BST_UNCHECKED, static_cast<WPARAM>(SendDlgItemMessageA(window_, 1040, BM_GETCHECK, 0, 0)));
  EXPECT_TRUE(Commands().empty());
  // The group box is drawn behind what it frames.
  QWidget* client = box->parentWidget();
  const auto children = client->children();
  auto* group = Control(-1);
  // Qt paints siblings in the order of this list, so a lower index lies further back. The template
  // names the group after the check box, so it must have been moved.
  EXPECT_LT(children.indexOf(group), children.indexOf(box));
  EXPECT_TRUE(group->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(ModelessWindow, DisabledControlsTakeNoInput) {
  Show();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window_, 1069)));
  // This box is disabled by WS_DISABLED in its template, while button 1001 below is disabled at
  // run time. Both have to ignore clicks, and the check box must not toggle silently either.
  QTest::mouseClick(Control(1069), Qt::LeftButton);
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(BST_UNCHECKED, static_cast<WPARAM>(SendDlgItemMessageA(window_, 1069, BM_GETCHECK, 0, 0)));
  EnableWindow(GetDlgItem(window_, 1001), FALSE);
  QTest::mouseClick(Control(1001), Qt::LeftButton);
  EXPECT_TRUE(Commands().empty());
  EnableWindow(GetDlgItem(window_, 1001), TRUE);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window_, 1001)));
}

TEST_F(ModelessWindow, TextsAreWindows1252) {
  ASSERT_TRUE(SetDlgItemTextA(window_, 1062, "25\xB0 tr\xE8s"));
  auto* label = dynamic_cast<QLabel*>(Control(1062));
  EXPECT_EQ(QString::fromUtf8("25\u00B0 tr\u00E8s"), label->text());
  char back[32];
  // The result counts bytes without the terminator: two digits, the degree sign, a space and four
  // letters make 8. In UTF-8 the two accented characters would take two bytes each and give 10.
  EXPECT_EQ(8u, GetDlgItemTextA(window_, 1062, back, sizeof back));
  EXPECT_STREQ("25\xB0 tr\xE8s", back);
  char small[4];
  // A buffer of 4 holds 3 characters and the terminator, so the text is cut after the degree sign
  // and the result is the number copied, not the full length.
  EXPECT_EQ(3, GetWindowTextA(GetDlgItem(window_, 1062), small, sizeof small));
  EXPECT_STREQ("25\xB0", small);
  ASSERT_TRUE(SetWindowTextA(window_, "Caf\xE9"));
  EXPECT_EQ(QString::fromUtf8("Caf\u00E9"), WidgetOf(window_)->windowTitle());
}

TEST_F(ModelessWindow, SetDlgItemIntIsUnsignedDecimal) {
  char text[32];
  // FALSE selects unsigned output. The value is the largest 32-bit number and would come out as -1
  // if it were treated as signed.
  ASSERT_TRUE(SetDlgItemInt(window_, 1021, 4294967295u, FALSE));
  GetDlgItemTextA(window_, 1021, text, sizeof text);
  EXPECT_STREQ("4294967295", text);
  // A shorter number after a longer one shows that the old text is replaced completely.
  SetDlgItemInt(window_, 1021, 100, FALSE);
  GetDlgItemTextA(window_, 1021, text, sizeof text);
  EXPECT_STREQ("100", text);
}

TEST_F(ModelessWindow, StaticStyles) {
  auto* status = dynamic_cast<QLabel*>(Control(1021));
  // SS_CENTERIMAGE in the template centres the text vertically, WS_EX_STATICEDGE gives a frame,
  // and SS_SUNKEN on the other label gives a sunken one.
  EXPECT_TRUE(status->alignment() & Qt::AlignVCenter);
  EXPECT_NE(QFrame::NoFrame, status->frameShape());
  auto* sunken = dynamic_cast<QLabel*>(Control(1062));
  EXPECT_EQ(QFrame::Sunken, sunken->frameShadow());
}

TEST_F(ModelessWindow, SendMessageCloseDestroys) {
  SendMessageA(window_, WM_CLOSE, 0, 0);
  // The window was not shown and the log was cleared after creation, so these two messages are the
  // whole log: the default handling of WM_CLOSE destroys the window before SendMessageA returns.
  ASSERT_EQ(2u, Log().size());
  EXPECT_EQ(static_cast<UINT>(WM_CLOSE), Log()[0].message);
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), Log()[1].message);
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(ModelessWindow, CloseBoxSendsCloseThenDestroy) {
  Show();
  // Showing the window logs activation messages, which would break the exact comparison below.
  Log().clear();
  // A close request from Qt has to pass through WM_CLOSE first, so that the window procedure gets
  // its say before the window is destroyed.
  WidgetOf(window_)->close();
  std::vector<UINT> messages;
  for (const auto& r : Log()) messages.push_back(r.message);
  EXPECT_EQ((std::vector<UINT>{WM_CLOSE, WM_DESTROY}), messages);
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(ModelessWindow, ControlsLiveWhileTheWindowHandlesDestroy) {
  // Static, because the replacement procedure is a plain function pointer and cannot capture
  // locals.
  static HWND seen;
  static char text[32];
  seen = nullptr;
  text[0] = '\0';
  // Reads a label from inside WM_DESTROY, as the main window's shutdown does.
  auto* record = platform::window::FindWindowRecord(window_);
  // Replacing the procedure in the record redirects the window's messages from here on. What it
  // does not handle itself goes to DefWindowProcA, so destruction takes its normal course.
  record->windowProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_DESTROY) {
      // If children were destroyed before their parent got WM_DESTROY, this lookup would give null
      // and the text below would stay empty.
      seen = GetDlgItem(w, 1021);
      SetDlgItemTextA(w, 1021, "Shutting down");
      GetDlgItemTextA(w, 1021, text, sizeof text);
    }
    return DefWindowProcA(w, m, wp, lp);
  };
  EXPECT_TRUE(DestroyWindow(window_));
  EXPECT_NE(nullptr, seen);
  EXPECT_STREQ("Shutting down", text);
}

TEST_F(ModelessWindow, DestroyedAndUnknownWindowsAreRefused) {
  // Taken while the window lives, since a child's handle has to become invalid together with its
  // parent's.
  const HWND label = GetDlgItem(window_, 1021);
  // Still queued when the window is destroyed; the end of the test checks that it is not
  // delivered.
  ASSERT_TRUE(PostMessageA(window_, WM_USER + 7, 0, 0));
  ASSERT_TRUE(DestroyWindow(window_));
  const HWND unknown = reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x7FFF1234));
  // Covers a destroyed window, a destroyed child, a made-up handle and null. The calls have to
  // report failure for them without touching a widget.
  for (HWND dead : {window_, label, unknown, static_cast<HWND>(nullptr)}) {
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_EQ(0, SendMessageA(dead, WM_GETTEXTLENGTH, 0, 0));
    EXPECT_FALSE(SetDlgItemTextA(dead, 1021, "x"));
    EXPECT_EQ(nullptr, GetDlgItem(dead, 1021));
    EXPECT_FALSE(PostMessageA(dead, WM_USER, 0, 0));
    EXPECT_FALSE(DestroyWindow(dead));
    EXPECT_FALSE(ShowWindow(dead, SW_SHOW));
    EXPECT_FALSE(EnableWindow(dead, TRUE));
    EXPECT_FALSE(EndDialog(dead, 1));
  }
  // The message posted before the destruction reaches nobody.
  Log().clear();
  MSG message;
  // Puts an end to the loop below: once the queue holds nothing else, GetMessageA returns 0 for
  // WM_QUIT. Without it the loop would wait for ever.
  PostQuitMessage(0);
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  EXPECT_TRUE(Log().empty());
}

TEST_F(ModelessWindow, PostedMessagesAreDispatchedToTheProcedure) {
  ASSERT_TRUE(PostMessageA(window_, WM_USER + 9, 3, 4));
  PostQuitMessage(7);
  MSG message;
  std::vector<MSG> got;
  BOOL result;
  // GetMessageA returns a positive value for ordinary messages, 0 for WM_QUIT and -1 for an error.
  // The result is kept so that the check below can tell a proper quit from an error.
  while ((result = GetMessageA(&message, nullptr, 0, 0)) > 0) {
    got.push_back(message);
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  EXPECT_EQ(0, result);
  // The exit code given to PostQuitMessage travels in wParam of WM_QUIT. That message is not in
  // got, because the loop ends before it would be stored.
  EXPECT_EQ(7u, message.wParam);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(window_, got[0].hwnd);
  auto received = LogOf(WM_USER + 9);
  ASSERT_EQ(1u, received.size());
  EXPECT_EQ(3u, received[0].wParam);
  EXPECT_EQ(4, received[0].lParam);
}

TEST(TemplateWindow, ClassMenuItemsSendTheirIds) {
  RegisterTemplates();
  Log().clear();
  HWND window = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kMenuId), nullptr, nullptr, 0);
  ASSERT_NE(nullptr, window);
  auto* bar = WidgetOf(window)->findChild<QMenuBar*>();
  ASSERT_NE(nullptr, bar);
  ASSERT_EQ(2, bar->actions().size());
  QMenu* help = bar->actions()[1]->menu();
  // Three actions for "&Help", counting the separator between its two real items.
  ASSERT_EQ(3, help->actions().size());
  EXPECT_TRUE(help->actions()[1]->isSeparator());
  // Does what choosing "&About" does; its id 40003 must arrive in the low word of WM_COMMAND, like
  // a control's id.
  help->actions()[2]->trigger();
  EXPECT_EQ(std::vector<WORD>{40003}, Commands());
  DestroyWindow(window);
}

TEST(TemplateWindow, UnknownTemplateOrClassGivesNoWindow) {
  RegisterTemplates();
  // No template is registered under 9299, while kBrokenId names a template that exists but has a
  // control of unknown class.
  EXPECT_EQ(nullptr, CreateDialogParamA(nullptr, MAKEINTRESOURCE(9299), nullptr, nullptr, 0));
  EXPECT_EQ(nullptr, CreateDialogParamA(nullptr, MAKEINTRESOURCE(kBrokenId), nullptr, nullptr, 0));
  // DialogBoxParamA signals failure with -1 rather than null, and it has to return at once instead
  // of entering a loop without a dialog.
  EXPECT_EQ(-1, DialogBoxParamA(nullptr, MAKEINTRESOURCE(kBrokenId), nullptr, window_test::RecordingDialogProc, 0));
  EXPECT_EQ(-1, DialogBoxParamA(nullptr, MAKEINTRESOURCE(9299), nullptr, window_test::RecordingDialogProc, 0));
}

// Modal dialogs: `answer` runs inside the dialog's loop, once it is active.
HWND ParentSeen;
INT_PTR RunModal(HWND owner, std::function<void(QWidget* dialog)> answer) {
  ParentSeen = nullptr;
  // Queued before the blocking call below, so it fires as soon as the dialog's loop runs. The
  // answer has to end the dialog, or RunModal does not return.
  QTimer::singleShot(0, [answer] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    // Read here because the dialog's handle is no longer valid once DialogBoxParamA has returned.
    // The first log entry belongs to the dialog only if the caller cleared the log beforehand.
    if (!Log().empty()) ParentSeen = GetParent(Log()[0].window);
    answer(dialog);
  });
  // 42 is an arbitrary value that has to reach WM_INITDIALOG as its lParam.
  return DialogBoxParamA(nullptr, MAKEINTRESOURCE(kModalId), owner, window_test::RecordingDialogProc, 42);
}

struct ModalCase {
  const char* name;
  std::function<void(QWidget*)> answer;
  // Compared twice: with the return value of DialogBoxParamA and with the id in the single
  // WM_COMMAND.
  INT_PTR result;
};

class ModalDialog : public ::testing::TestWithParam<ModalCase> {};

TEST_P(ModalDialog, EndsWithTheCommandOfTheKey) {
  RegisterTemplates();
  Log().clear();
  HWND owner = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kModelessId), nullptr, nullptr, 0);
  ShowWindow(owner, SW_SHOW);
  // Removes the owner's creation and activation messages, so that the first entry is the dialog's
  // WM_INITDIALOG and RunModal reads the right window.
  Log().clear();
  EXPECT_EQ(GetParam().result, RunModal(owner, GetParam().answer));
  ASSERT_FALSE(Log().empty());
  EXPECT_EQ(static_cast<UINT>(WM_INITDIALOG), Log()[0].message);
  EXPECT_EQ(42, Log()[0].lParam);
  HWND dialog = Log()[0].window;
  EXPECT_EQ(owner, ParentSeen);
  auto commands = LogOf(WM_COMMAND);
  // Exactly one: a key handled by both the focused button and the dialog's own key handling would
  // show up as two commands.
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ(GetParam().result, LOWORD(commands[0].wParam));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(static_cast<UINT>(WM_DESTROY), Log().back().message);
  DestroyWindow(owner);
}

// Finds a push button by its exact text, as given in kModalControls, and returns null when none
// matches.
QWidget* Button(QWidget* dialog, const char* text) {
  for (auto* button : dialog->findChildren<QPushButton*>())
    if (button->text() == QLatin1String(text)) return button;
  return nullptr;
}

// Enter presses the default button OK unless another push button has the focus, as in
// EnterOnFocusedCancel, where Cancel wins. Escape and the close box both come out as IDCANCEL,
// whichever control has the focus.
const ModalCase kModalCases[] = {
    {"Enter", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Return); }, IDOK},
    {"KeypadEnter", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Enter); }, IDOK},
    {"EnterOnOk", [](QWidget* d) { Button(d, "OK")->setFocus(); QTest::keyClick(Button(d, "OK"), Qt::Key_Return); }, IDOK},
    {"EnterOnFocusedCancel",
     [](QWidget* d) { Button(d, "Cancel")->setFocus(); QTest::keyClick(Button(d, "Cancel"), Qt::Key_Return); }, IDCANCEL},
    {"Escape", [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); }, IDCANCEL},
    {"EscapeOnOk", [](QWidget* d) { QTest::keyClick(Button(d, "OK"), Qt::Key_Escape); }, IDCANCEL},
    {"CloseBox", [](QWidget* d) { d->close(); }, IDCANCEL},
    {"ClickCancel", [](QWidget* d) { QTest::mouseClick(Button(d, "Cancel"), Qt::LeftButton); }, IDCANCEL},
};
// The names become parts of test names, so they have to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Keys, ModalDialog, ::testing::ValuesIn(kModalCases),
                         [](const testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

TEST(ModalDialogTab, TabMovesTheFocusInModalDialogs) {
  RegisterTemplates();
  bool moved = false;
  RunModal(nullptr, [&](QWidget* d) {
    QWidget* ok = Button(d, "OK");
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Tab);
    moved = Button(d, "Cancel")->hasFocus();
    // Ends the dialog after the focus was read, since no other input does so here. The captured
    // local stays valid because RunModal blocks until then.
    QTest::keyClick(d, Qt::Key_Escape);
  });
  EXPECT_TRUE(moved);
}

TEST(ModalDialogEnd, EndDialogDuringInitDialogEndsAtOnce) {
  RegisterTemplates();
  auto proc = [](HWND d, UINT m, WPARAM, LPARAM) -> INT_PTR {
    // The dialog ends before its loop has started, so the result 5 has to be remembered and the
    // loop skipped. No other input would end this dialog.
    if (m == WM_INITDIALOG) EndDialog(d, 5);
    return 0;
  };
  EXPECT_EQ(5, DialogBoxParamA(nullptr, MAKEINTRESOURCE(kModalId), nullptr, proc, 0));
}

}  // namespace
