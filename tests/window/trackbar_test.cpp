// Trackbar input: every user move gives the parent the codes and positions a
// trackbar sends; the TBM_* setters send nothing and keep inside the range.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <utility>
#include <vector>

#include "platform/window/trackbar.h"
#include "window_test_support.h"

namespace {

using platform::window::Trackbar;
using window_test::Log;

// Drives a vertical and a horizontal trackbar with simulated keys, clicks, drags and wheel turns,
// and compares the scroll messages their parent records with an expected list. The fixture puts
// both bars at position 50 of 0 to 100 with a page of 10, and the expected numbers in the table
// start from there. TrackbarTest runs one table entry per test; the remaining tests use the same
// fixture directly for setters, orientation and a held click. The shared log is cleared at the end
// of set-up, so what follows is the result of the input alone.
constexpr int kTemplateId = 9101;
constexpr int kVertical = 10;
constexpr int kHorizontal = 11;

const platform::DialogControl kControls[] = {
    {TRACKBAR_CLASSA, "Slider1", kVertical, 10, 10, 20, 120, TBS_VERT | TBS_BOTH | TBS_NOTICKS | WS_TABSTOP, WS_EX_TRANSPARENT},
    {TRACKBAR_CLASSA, "Slider1", kHorizontal, 40, 10, 150, 20, TBS_TOP | TBS_NOTICKS | WS_TABSTOP, 0},
};
const platform::DialogTemplate kTemplate = {
    WS_CAPTION | WS_SYSMENU | DS_SETFONT, 0, 10, 10, 200, 140, nullptr, "WindowTest", "Trackbars",
    8, "MS Sans Serif", 400, 0, 0, kControls, 2};

struct Step {
  WORD code;
  int position;
};

// The whole list of expected steps is compared, in order and number, so a surplus or absent
// notification fails the test as well as a wrong one.
struct Case {
  const char* name;
  int control;
  std::function<void(Trackbar*)> input;
  std::vector<Step> expected;
};

// A key click is a press and a release: the press moves the thumb and the release brings
// TB_ENDTRACK.
void Key(Trackbar* bar, Qt::Key key) { QTest::keyClick(bar, key); }

// A click in the channel, at a fraction of the length along the slider.
void ClickAt(Trackbar* bar, double fraction) {
  const bool vertical = bar->orientation() == Qt::Vertical;
  // With the thumb in the middle at position 50, the fractions 0.1 and 0.9 used in the table fall
  // clearly on either side of it.
  const QPoint at = vertical ? QPoint(bar->width() / 2, int(bar->height() * fraction))
                             : QPoint(int(bar->width() * fraction), bar->height() / 2);
  QTest::mouseClick(bar, Qt::LeftButton, {}, at);
}

// Takes the thumb and drags it past one end.
void DragTo(Trackbar* bar, bool towardMaximum) {
  const bool vertical = bar->orientation() == Qt::Vertical;
  const QPoint from = bar->ThumbRect().center();
  QPoint to = from;
  // Far beyond the bar in either direction, so the position must stop at 0 or 100. A single mouse
  // move gives a single TB_THUMBTRACK.
  const int far = towardMaximum ? 1000 : -1000;
  if (vertical) to.setY(from.y() + far);
  else to.setX(from.x() + far);
  QTest::mousePress(bar, Qt::LeftButton, {}, from);
  QTest::mouseMove(bar, to);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
}

void Wheel(Trackbar* bar, int delta) {
  const QPointF at(bar->width() / 2.0, bar->height() / 2.0);
  // The vertical angle delta is 120 for one notch of a usual wheel, positive when turned away from
  // the user. In the table one notch moves the thumb by one line, and away means towards the
  // minimum.
  QWheelEvent event(at, bar->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(bar, &event);
}

class TrackbarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window_test::RegisterTestClass();
    platform::RegisterDialogTemplate(kTemplateId, &kTemplate);
    window_ = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kTemplateId), nullptr, nullptr, 0);
    ASSERT_NE(nullptr, window_);
    for (int id : {kVertical, kHorizontal}) {
      // MAKELPARAM takes the minimum in the low word and the maximum in the high word. The range
      // comes before the position, because a position is kept inside the current range.
      SendDlgItemMessageA(window_, id, TBM_SETRANGE, 1, MAKELPARAM(0, 100));
      SendDlgItemMessageA(window_, id, TBM_SETPOS, 1, 50);
      SendDlgItemMessageA(window_, id, TBM_SETPAGESIZE, 0, 10);
      SendDlgItemMessageA(window_, id, TBM_SETTICFREQ, 20, 0);
    }
    ShowWindow(window_, SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_test::WidgetOf(window_)));
    // Last step on purpose: messages from creating and showing the window must not count as
    // results of the input.
    Log().clear();
  }
  void TearDown() override {
    DestroyWindow(window_);
    Log().clear();
  }
  // Gives null if the control's widget is not a Trackbar.
  Trackbar* Bar(int id) { return dynamic_cast<Trackbar*>(window_test::WidgetOf(GetDlgItem(window_, id))); }

  HWND window_ = nullptr;
};

// Joins the fixture with the table parameter, so that TEST_F tests can use the same window without
// one.
class TrackbarTest : public TrackbarWindow, public ::testing::WithParamInterface<Case> {};

TEST_P(TrackbarTest, InputGivesTheCodesAndPositions) {
  const Case& c = GetParam();
  Trackbar* bar = Bar(c.control);
  ASSERT_NE(nullptr, bar);
  bar->setFocus();
  c.input(bar);
  // The orientation decides the message, WM_VSCROLL or WM_HSCROLL; the last check of this test
  // makes sure the other one was not sent.
  const UINT message = c.control == kVertical ? WM_VSCROLL : WM_HSCROLL;
  const HWND source = GetDlgItem(window_, c.control);
  std::vector<window_test::Received> got = window_test::LogOf(message);
  ASSERT_EQ(c.expected.size(), got.size()) << c.name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << c.name << " notification " << i);
    EXPECT_EQ(c.expected[i].code, LOWORD(got[i].wParam));
    EXPECT_EQ(reinterpret_cast<LPARAM>(source), got[i].lParam);
    // The thumb has moved when the notification arrives.
    EXPECT_EQ(c.expected[i].position, got[i].trackbarPos);
    const bool thumb = c.expected[i].code == TB_THUMBTRACK || c.expected[i].code == TB_THUMBPOSITION;
    // The high word carries the position for the two thumb codes and is 0 for the rest. A line
    // down to 51 thus arrives with 0 there, and the parent has to ask the bar for its position.
    EXPECT_EQ(thumb ? c.expected[i].position : 0, HIWORD(got[i].wParam));
  }
  EXPECT_TRUE(window_test::LogOf(message == WM_VSCROLL ? WM_HSCROLL : WM_VSCROLL).empty());
}

// Entries start at 50 unless their input calls SetPosition, which sends nothing itself. A line is
// 1 and a page 10, so Down gives 51 and PageUp 40. Right and Down raise the position on both bars,
// and Left and Up lower it, whatever the orientation.
const Case kCases[] = {
    {"vertical Down", kVertical, [](Trackbar* b) { Key(b, Qt::Key_Down); }, {{TB_LINEDOWN, 51}, {TB_ENDTRACK, 51}}},
    {"vertical Up", kVertical, [](Trackbar* b) { Key(b, Qt::Key_Up); }, {{TB_LINEUP, 49}, {TB_ENDTRACK, 49}}},
    {"vertical Right", kVertical, [](Trackbar* b) { Key(b, Qt::Key_Right); }, {{TB_LINEDOWN, 51}, {TB_ENDTRACK, 51}}},
    {"vertical Left", kVertical, [](Trackbar* b) { Key(b, Qt::Key_Left); }, {{TB_LINEUP, 49}, {TB_ENDTRACK, 49}}},
    {"vertical PageDown", kVertical, [](Trackbar* b) { Key(b, Qt::Key_PageDown); }, {{TB_PAGEDOWN, 60}, {TB_ENDTRACK, 60}}},
    {"vertical PageUp", kVertical, [](Trackbar* b) { Key(b, Qt::Key_PageUp); }, {{TB_PAGEUP, 40}, {TB_ENDTRACK, 40}}},
    {"vertical Home", kVertical, [](Trackbar* b) { Key(b, Qt::Key_Home); }, {{TB_TOP, 0}, {TB_ENDTRACK, 0}}},
    {"vertical End", kVertical, [](Trackbar* b) { Key(b, Qt::Key_End); }, {{TB_BOTTOM, 100}, {TB_ENDTRACK, 100}}},
    {"horizontal Right", kHorizontal, [](Trackbar* b) { Key(b, Qt::Key_Right); }, {{TB_LINEDOWN, 51}, {TB_ENDTRACK, 51}}},
    {"horizontal Left", kHorizontal, [](Trackbar* b) { Key(b, Qt::Key_Left); }, {{TB_LINEUP, 49}, {TB_ENDTRACK, 49}}},
    {"horizontal Up", kHorizontal, [](Trackbar* b) { Key(b, Qt::Key_Up); }, {{TB_LINEUP, 49}, {TB_ENDTRACK, 49}}},
    {"horizontal Down", kHorizontal, [](Trackbar* b) { Key(b, Qt::Key_Down); }, {{TB_LINEDOWN, 51}, {TB_ENDTRACK, 51}}},
    {"horizontal Home", kHorizontal, [](Trackbar* b) { Key(b, Qt::Key_Home); }, {{TB_TOP, 0}, {TB_ENDTRACK, 0}}},
    {"horizontal End", kHorizontal, [](Trackbar* b) { Key(b, Qt::Key_End); }, {{TB_BOTTOM, 100}, {TB_ENDTRACK, 100}}},
    {"vertical click below the thumb", kVertical, [](Trackbar* b) { ClickAt(b, 0.9); }, {{TB_PAGEDOWN, 60}, {TB_ENDTRACK, 60}}},
    {"vertical click above the thumb", kVertical, [](Trackbar* b) { ClickAt(b, 0.1); }, {{TB_PAGEUP, 40}, {TB_ENDTRACK, 40}}},
    {"horizontal click right of the thumb", kHorizontal, [](Trackbar* b) { ClickAt(b, 0.9); }, {{TB_PAGEDOWN, 60}, {TB_ENDTRACK, 60}}},
    {"horizontal click left of the thumb", kHorizontal, [](Trackbar* b) { ClickAt(b, 0.1); }, {{TB_PAGEUP, 40}, {TB_ENDTRACK, 40}}},
    {"vertical drag down", kVertical, [](Trackbar* b) { DragTo(b, true); },
     {{TB_THUMBTRACK, 100}, {TB_THUMBPOSITION, 100}, {TB_ENDTRACK, 100}}},
    {"vertical drag up", kVertical, [](Trackbar* b) { DragTo(b, false); },
     {{TB_THUMBTRACK, 0}, {TB_THUMBPOSITION, 0}, {TB_ENDTRACK, 0}}},
    {"horizontal drag right", kHorizontal, [](Trackbar* b) { DragTo(b, true); },
     {{TB_THUMBTRACK, 100}, {TB_THUMBPOSITION, 100}, {TB_ENDTRACK, 100}}},
    {"vertical wheel away", kVertical, [](Trackbar* b) { Wheel(b, 120); }, {{TB_LINEUP, 49}, {TB_ENDTRACK, 49}}},
    {"vertical wheel toward", kVertical, [](Trackbar* b) { Wheel(b, -120); }, {{TB_LINEDOWN, 51}, {TB_ENDTRACK, 51}}},
    {"click on the thumb without moving", kVertical,
     [](Trackbar* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->ThumbRect().center()); },
     {{TB_THUMBPOSITION, 50}, {TB_ENDTRACK, 50}}},
    // At an end, a step toward it sends nothing but the release's TB_ENDTRACK.
    {"vertical PageUp at the top", kVertical, [](Trackbar* b) { b->SetPosition(0); Key(b, Qt::Key_PageUp); },
     {{TB_ENDTRACK, 0}}},
    {"vertical Up at the top", kVertical, [](Trackbar* b) { b->SetPosition(0); Key(b, Qt::Key_Up); },
     {{TB_ENDTRACK, 0}}},
    {"vertical Home at the top", kVertical, [](Trackbar* b) { b->SetPosition(0); Key(b, Qt::Key_Home); },
     {{TB_ENDTRACK, 0}}},
    {"vertical PageDown at the bottom", kVertical,
     [](Trackbar* b) { b->SetPosition(100); Key(b, Qt::Key_PageDown); }, {{TB_ENDTRACK, 100}}},
    {"vertical End at the bottom", kVertical, [](Trackbar* b) { b->SetPosition(100); Key(b, Qt::Key_End); },
     {{TB_ENDTRACK, 100}}},
    {"horizontal Right at the end", kHorizontal,
     [](Trackbar* b) { b->SetPosition(100); Key(b, Qt::Key_Right); }, {{TB_ENDTRACK, 100}}},
    {"vertical wheel away at the top", kVertical, [](Trackbar* b) { b->SetPosition(0); Wheel(b, 120); },
     {{TB_ENDTRACK, 0}}},
    // The other way still moves; a page that reaches the end only in part is a page.
    {"vertical PageDown at the top", kVertical, [](Trackbar* b) { b->SetPosition(0); Key(b, Qt::Key_PageDown); },
     {{TB_PAGEDOWN, 10}, {TB_ENDTRACK, 10}}},
    {"vertical PageDown short of the bottom", kVertical,
     [](Trackbar* b) { b->SetPosition(98); Key(b, Qt::Key_PageDown); }, {{TB_PAGEDOWN, 100}, {TB_ENDTRACK, 100}}},
    {"vertical PageUp held from 15", kVertical,
     [](Trackbar* b) {
       b->SetPosition(15);
       // Four presses without a release imitate a held key: 15 goes to 5, then to 0 instead of -5,
       // and the last two presses find the thumb at the end and send nothing. One release gives
       // one TB_ENDTRACK.
       for (int i = 0; i < 4; ++i) QTest::sendKeyEvent(QTest::Press, b, Qt::Key_PageUp, QString(), {}, -1);
       QTest::sendKeyEvent(QTest::Release, b, Qt::Key_PageUp, QString(), {}, -1);
     },
     {{TB_PAGEUP, 5}, {TB_PAGEUP, 0}, {TB_ENDTRACK, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Inputs, TrackbarTest, ::testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           // Test names allow letters, digits and underscores, so spaces are
                           // replaced. Two names must not become equal by this.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(TrackbarWindow, SettersSendNothingAndClamp) {
  HWND bar = GetDlgItem(window_, kVertical);
  // 150 is cut to the maximum 100, and -5 below is raised to the minimum 0.
  SendMessageA(bar, TBM_SETPOS, 1, 150);
  EXPECT_EQ(100, SendMessageA(bar, TBM_GETPOS, 0, 0));
  SendMessageA(bar, TBM_SETPOS, 1, -5);
  EXPECT_EQ(0, SendMessageA(bar, TBM_GETPOS, 0, 0));
  SendMessageA(bar, TBM_SETPOS, 1, 80);
  // Shrinking the range has to pull the position along: 80 lies outside 0 to 8 and becomes 8.
  SendMessageA(bar, TBM_SETRANGE, 1, MAKELPARAM(0, 8));
  EXPECT_EQ(8, SendMessageA(bar, TBM_GETPOS, 0, 0));
  // The result is the previous page size, the 10 set by the fixture, not the new one.
  EXPECT_EQ(10, SendMessageA(bar, TBM_SETPAGESIZE, 0, 1));
  SendMessageA(bar, TBM_SETTICFREQ, 1, 0);
  EXPECT_TRUE(Log().empty());
}

}  // namespace

namespace {

TEST_F(TrackbarWindow, VerticalHasItsMinimumAtTheTop) {
  Trackbar* bar = Bar(kVertical);
  SendDlgItemMessageA(window_, kVertical, TBM_SETPOS, 1, 0);
  const int top = bar->ThumbRect().center().y();
  SendDlgItemMessageA(window_, kVertical, TBM_SETPOS, 1, 100);
  // Widget coordinates grow downwards, so the smaller y at position 0 means that the minimum is at
  // the top.
  EXPECT_LT(top, bar->ThumbRect().center().y());
}

TEST_F(TrackbarWindow, HeldClickRepeatsPagesUntilTheThumbReachesThePointer) {
  Trackbar* bar = Bar(kVertical);
  // Two pixels above the lower end of the bar, several pages away from the thumb at 50, so that
  // one page is not enough to reach it.
  const QPoint at(bar->width() / 2, bar->height() - 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, at);
  // Repeats come from a timer while the button is held.
  EXPECT_TRUE(QTest::qWaitFor([&] { return bar->ThumbRect().contains(at) || bar->value() == 100; }, 20000));
  // The release stops the repeating and brings the final TB_ENDTRACK.
  QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
  auto got = window_test::LogOf(WM_VSCROLL);
  // At least two pages and the end: a single page would mean that holding the button did not
  // repeat.
  ASSERT_GE(got.size(), 3u);
  // Runs up to the last entry but one, since the last is TB_ENDTRACK. The loop condition adds 1 to
  // i instead of subtracting from the unsigned size.
  for (std::size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(TB_PAGEDOWN, LOWORD(got[i].wParam));
  EXPECT_EQ(TB_ENDTRACK, LOWORD(got.back().wParam));
}

}  // namespace
