// The real program on a real X desktop (Xvfb 1366 x 768, openbox, Qt's xcb
// platform), played with real key and mouse events (xdotool) and pictured
// with screenshots of the whole screen. CTest runs these in separate
// processes: the work-area check at the scale factors 1, 1.25 and 1.5, the
// held-PageUp check under de_DE.UTF-8; the two that press START on the
// private sound server. Each prints what it measured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"
#include "platform/window/window_record.h"
#include "tests/x11/x11_support.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/program_driver.h"
#include "tests/e2e/signal_analysis.h"
#include "tests/e2e/stopped_server.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace desktop {
namespace {

using e2e::Driver;
using e2e::OnUiThread;

constexpr int kLeft1000HzSlider = 1013;

// The window as the window manager shows it: mapped and framed.
bool WaitUntilShown(HWND window) {
  return Driver::WaitUntil([&] { return Framed(window); }, std::chrono::seconds(10));
}

// Waits for the frame to settle, then expects it inside the work area.
void ExpectInsideWorkArea(HWND window, const char* what) {
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the window manager's frame, the fit after it
  const QRect frame = FrameOf(window);
  const QRect area = WorkAreaOf(window);
  std::printf("%s: frame %d,%d %dx%d in work area %d,%d %dx%d\n", what, frame.x(), frame.y(), frame.width(),
              frame.height(), area.x(), area.y(), area.width(), area.height());
  EXPECT_TRUE(frame.isValid()) << what;
  EXPECT_TRUE(area.contains(frame)) << what << " reaches outside the work area";
}

HWND WaitForDialog() {
  HWND dialog = nullptr;
  Driver::WaitUntil([&] { return (dialog = OnUiThread([] { return OpenDialog; })) != nullptr; },
                    std::chrono::seconds(10));
  return dialog;
}

bool WaitForNoDialog() {
  return Driver::WaitUntil([] { return OnUiThread([] { return OpenDialog; }) == nullptr; },
                           std::chrono::seconds(10));
}

// The dialog just asked for: open, inside the work area, pictured in the
// screenshot `shot`, then closed with Escape.
void ExpectDialogInsideWorkArea(const char* what, const char* shot) {
  HWND dialog = WaitForDialog();
  ASSERT_NE(dialog, nullptr) << "the " << what << " did not open";
  ExpectInsideWorkArea(dialog, what);
  EXPECT_TRUE(Screenshot(ShotPath(shot)));
  ASSERT_TRUE(Keys("Escape"));
  ASSERT_TRUE(WaitForNoDialog());
}

// The real message box on the screen (QMessageBox), or null.
QMessageBox* VisibleBox() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) return box;
  return nullptr;
}

QRect BoxFrame() {
  return OnUiThread([] {
    QMessageBox* box = VisibleBox();
    return box ? box->frameGeometry() : QRect();
  });
}

// Boxes are shown from here on instead of being recorded.
void ShowRealBoxes() {
  OnUiThread([] {
    platform::SetMessageBoxObserver({});
    return 0;
  });
}

// Raises the box (a click on the main window may have covered it: it has no
// owner) and clicks its OK button.
bool PressBoxOk() {
  const std::string boxWindow = OnUiThread([] {
    QMessageBox* shown = VisibleBox();
    return shown ? std::to_string(static_cast<unsigned long>(shown->winId())) : std::string();
  });
  if (boxWindow.empty() || !XDoTool({"windowactivate", "--sync", boxWindow})) return false;
  const QPoint at = OnUiThread([] {
    QMessageBox* box = VisibleBox();
    QAbstractButton* ok = box ? box->button(QMessageBox::Ok) : nullptr;
    if (!ok) return QPoint(-1, -1);
    const qreal ratio = ok->devicePixelRatioF();
    const QPoint logical = ok->mapToGlobal(ok->rect().center());
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
  });
  return at.x() >= 0 && XDoTool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())}) &&
         XDoTool({"click", "1"});
}

// START with the real pointer, then the program streaming.
bool StartStreaming(Driver& driver) {
  return ClickOn(GetDlgItem(driver.Main(), IDC_START)) &&
         Driver::WaitUntil([&] { return driver.Status() == StatusRunning; }, std::chrono::seconds(10));
}

// The notice box of SAVE PRESETS, shown for real, up on the screen.
bool ShowTheNotice(HWND main) {
  ShowRealBoxes();
  return ClickOn(GetDlgItem(main, IDC_SAVE_PRESETS)) &&
         Driver::WaitUntil([] { return BoxFrame().isValid(); }, std::chrono::seconds(10));
}

// Clicks START with every server process stopped (SIGSTOP) and, half a
// second into the wait, runs `meanwhile`; then waits for the three boxes of
// the refused opens. `seconds` is the time from the click to them. The
// server goes on before this returns. Driver thread.
testing::AssertionResult StartOnAStoppedServer(Driver& driver, const std::function<void()>& meanwhile,
                                               double* seconds) {
  e2e::StoppedServer server;
  if (server.Empty()) return testing::AssertionFailure() << "no server processes in $MARNIVO_SOUND_DIR/pids";
  const auto begin = std::chrono::steady_clock::now();
  if (!ClickOn(GetDlgItem(driver.Main(), IDC_START))) return testing::AssertionFailure() << "START was not clicked";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  meanwhile();
  EXPECT_TRUE(Driver::WaitUntil([&] { return driver.Boxes().size() >= 3; }, std::chrono::seconds(20)))
      << "the boxes of the refused START did not come";
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  return testing::AssertionSuccess();
}

class Desktop : public testing::Test {
 protected:
  void TearDown() override { lab.Stop(); }
  e2e::SoundLab lab;
};

TEST_F(Desktop, EveryWindowLiesInsideTheWorkArea) {
  const int exitCode = e2e::RunProgram(e2e::TestInstance, [&](Driver& driver) {
    HWND main = driver.Main();
    ASSERT_TRUE(WaitUntilShown(main));
    ExpectInsideWorkArea(main, "main window");
    EXPECT_TRUE(Screenshot(ShotPath("main_window.png")));

    // The About box from the logo button, the panel from its mnemonic.
    ASSERT_TRUE(ClickOn(GetDlgItem(main, IDC_LOGO)));
    ASSERT_NO_FATAL_FAILURE(ExpectDialogInsideWorkArea("About box", "about_box.png"));

    ASSERT_TRUE(Activate(main));
    ASSERT_TRUE(Keys("alt+c"));
    ASSERT_NO_FATAL_FAILURE(ExpectDialogInsideWorkArea("configuration panel", "config_panel.png"));

    // The notice box, shown for real.
    ASSERT_TRUE(ShowTheNotice(main));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const QRect box = BoxFrame();
    const QRect area = WorkAreaOf(main);
    std::printf("notice box: frame %d,%d %dx%d\n", box.x(), box.y(), box.width(), box.height());
    EXPECT_TRUE(area.contains(box)) << "the notice box reaches outside the work area";
    ASSERT_TRUE(PressBoxOk());
    EXPECT_TRUE(Driver::WaitUntil([] { return !BoxFrame().isValid(); }, std::chrono::seconds(10)));
  });
  EXPECT_EQ(exitCode, 0);
}

TEST_F(Desktop, EveryMnemonicActsOnTheFirstPress) {
  std::vector<std::string> boxes;
  const int exitCode = e2e::RunProgram(e2e::TestInstance, [&](Driver& driver) {
    HWND main = driver.Main();
    ASSERT_TRUE(WaitUntilShown(main));
    ASSERT_TRUE(Activate(main));

    SendDlgItemMessageA(main, 1005, TBM_SETPOS, 1, 10);
    ASSERT_TRUE(Keys("alt+r"));
    EXPECT_TRUE(Driver::WaitUntil([&] { return SendDlgItemMessageA(main, 1005, TBM_GETPOS, 0, 0) == 50; },
                                  std::chrono::seconds(5)))
        << "Alt+R did not reset the bands";

    ASSERT_TRUE(Keys("alt+s"));
    EXPECT_TRUE(Driver::WaitUntil([&] { return driver.Boxes().size() == 1; }, std::chrono::seconds(5)))
        << "Alt+S did not show the notice";
    ASSERT_TRUE(Keys("alt+l"));
    EXPECT_TRUE(Driver::WaitUntil([&] { return driver.Boxes().size() == 2; }, std::chrono::seconds(5)))
        << "Alt+L did not show the notice";

    struct MenuCase {
      const char* keys;
      const char* caption;
    };
    // Alt+C is the button's; the Configure menu is reached from File with
    // the arrow key, its item by its letter.
    const MenuCase dialogs[] = {{"alt+c", "Config panel"},
                                {"alt+h a", "About Marnivo"},
                                {"alt+f Right o", "Config panel"}};
    for (const MenuCase& c : dialogs) {
      ASSERT_TRUE(Activate(main));
      ASSERT_TRUE(Keys(c.keys)) << c.keys;
      HWND dialog = WaitForDialog();
      ASSERT_NE(dialog, nullptr) << c.keys << " opened no dialog";
      char caption[64] = {};
      GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, c.caption) << c.keys;
      ASSERT_TRUE(Keys("Escape"));
      ASSERT_TRUE(WaitForNoDialog());
    }

    // File > Exit by its letters ends the program.
    ASSERT_TRUE(Activate(main));
    ASSERT_TRUE(Keys("alt+f e"));
    EXPECT_TRUE(Driver::WaitUntil([] { return OnUiThread([] { return MarnivoShutDown(); }); },
                                  std::chrono::seconds(10)))
        << "Alt+F, E did not end the program";
    boxes = driver.Boxes();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(Desktop, HeldPageUpAtTheTopChangesNeitherTheReadOutNorTheSound) {
  std::string error;
  ASSERT_TRUE(lab.Start(e2e::Tones({{1000, 1000}}), &error)) << error;
  const int exitCode = e2e::RunProgram(e2e::TestInstance, [&](Driver& driver) {
    HWND main = driver.Main();
    ASSERT_TRUE(WaitUntilShown(main));
    ASSERT_TRUE(StartStreaming(driver));
    ASSERT_TRUE(e2e::WaitForOutput(lab, 100.0)) << "nothing came through Marnivo";
    EXPECT_EQ(driver.Text(main, IDC_BUFFER_LATENCY), "0.1858");

    // The thumb of the left 1000 Hz slider sits at the centre: a click on it
    // gives it the keyboard; ten PageUps take it to the top (+25 dB).
    HWND slider = GetDlgItem(main, kLeft1000HzSlider);
    ASSERT_TRUE(ClickOn(slider));
    ASSERT_TRUE(Keys("Prior Prior Prior Prior Prior Prior Prior Prior Prior Prior"));
    ASSERT_TRUE(Driver::WaitUntil([&] { return SendMessageA(slider, TBM_GETPOS, 0, 0) == 0; },
                                  std::chrono::seconds(5)));
    EXPECT_EQ(driver.Text(main, IDC_GAIN_DB), "25.000000");
    const std::vector<int16_t> before = e2e::SteadyStretch(lab, 1.0, e2e::kRate);
    ASSERT_FALSE(before.empty());

    // PageUp held (the X server's auto-repeat), then forty more presses.
    ASSERT_TRUE(XDoTool({"keydown", "Prior"}));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(XDoTool({"keyup", "Prior"}));
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "Prior ";
    ASSERT_TRUE(Keys(forty));
    EXPECT_TRUE(Screenshot(ShotPath("page_up_held.png")));
    EXPECT_EQ(SendMessageA(slider, TBM_GETPOS, 0, 0), 0);
    EXPECT_EQ(driver.Text(main, IDC_GAIN_DB), "25.000000");
    const std::vector<int16_t> after = e2e::SteadyStretch(lab, 1.0, e2e::kRate);
    ASSERT_FALSE(after.empty());
    for (int channel : {0, 1}) {
      const double was = e2e::ToneAmplitude(before, channel, 1000);
      const double is = e2e::ToneAmplitude(after, channel, 1000);
      std::printf("%s channel at 1 kHz: %.1f before the held PageUp, %.1f after (%s)\n",
                  channel == 0 ? "left" : "right", was, is, e2e::DbText(is / was).c_str());
      EXPECT_GT(was, 100.0);
      EXPECT_NEAR(e2e::Db(is / was), 0.0, 0.5) << (channel == 0 ? "left" : "right");
    }
    EXPECT_TRUE(driver.Boxes().empty());
  });
  EXPECT_EQ(exitCode, 0);
}

TEST_F(Desktop, StopIsClickableWhileTheNoticeIsUp) {
  std::string error;
  ASSERT_TRUE(lab.Start(e2e::Tones({{1000, 1000}}), &error)) << error;
  const int exitCode = e2e::RunProgram(e2e::TestInstance, [&](Driver& driver) {
    HWND main = driver.Main();
    ASSERT_TRUE(WaitUntilShown(main));
    ASSERT_TRUE(StartStreaming(driver));

    ASSERT_TRUE(ShowTheNotice(main));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(Screenshot(ShotPath("notice_box.png")));

    // STOP (the same button) under the notice, with the real pointer.
    ASSERT_TRUE(ClickOn(GetDlgItem(main, IDC_START)));
    EXPECT_TRUE(Driver::WaitUntil([&] { return driver.Status() == StatusPushPlayToEnable; },
                                  std::chrono::seconds(10)))
        << "STOP did not act while the notice was up; status: " << driver.Status();
    EXPECT_TRUE(BoxFrame().isValid()) << "the notice went away";
    std::printf("status with the notice up, after STOP: %s\n", driver.Status().c_str());
    ASSERT_TRUE(PressBoxOk());
    EXPECT_TRUE(Driver::WaitUntil([] { return !BoxFrame().isValid(); }, std::chrono::seconds(10)));
  });
  EXPECT_EQ(exitCode, 0);
}

// The fraction of the pixels of `area` (screen pixels) that differ clearly
// between two screenshots; 1 when either cannot be read.
double ChangedFraction(const std::string& before, const std::string& after, const QRect& area) {
  const QImage a(QString::fromStdString(before));
  const QImage b(QString::fromStdString(after));
  if (a.isNull() || b.isNull() || a.size() != b.size() || area.isEmpty()) return 1.0;
  const QRect inside = area.intersected(a.rect());
  int changed = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb p = a.pixel(x, y);
      const QRgb q = b.pixel(x, y);
      const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
      changed += d > 32 ? 1 : 0;
    }
  }
  return static_cast<double>(changed) / (static_cast<double>(inside.width()) * inside.height());
}

// START on a server stopped with SIGSTOP waits for it (5 s) without freezing
// the window: hidden and shown again by the window manager meanwhile, the
// window is painted again as it was; a click on START meanwhile (which would
// be STOP) waits until START is done, and then stops the engine.
TEST_F(Desktop, AStartOnAStoppedServerRepaintsAndHoldsClicksUntilDone) {
  double changed = 1.0;
  double seconds = 0;
  std::string statusDuring;
  const int exitCode = e2e::RunProgram(e2e::TestInstance, [&](Driver& driver) {
    HWND main = driver.Main();
    ASSERT_TRUE(WaitUntilShown(main));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string window = XWindowOf(main);
    // The client area (without the window manager's frame, whose colours
    // follow the focus), in screen pixels at scale 1.
    const QRect client = OnUiThread([main] {
      platform::window::WindowRecord* record = platform::window::FindWindowRecord(main);
      return record != nullptr && record->widget ? record->widget->geometry() : QRect();
    });
    const std::string before = ShotPath("stalled_start_before.png");
    const std::string during = ShotPath("stalled_start_during.png");
    ASSERT_TRUE(Screenshot(before));
    ASSERT_TRUE(StartOnAStoppedServer(
        driver,
        [&] {
          // The window manager hides the window and shows it again.
          EXPECT_TRUE(XDoTool({"windowminimize", "--sync", window}));
          EXPECT_TRUE(XDoTool({"windowactivate", "--sync", window}));
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          EXPECT_TRUE(Screenshot(during));
          // START again, which would be STOP, while the first still waits
          // (the pointer is still on it: xdotool's synchronous move would
          // wait for a move that never comes).
          EXPECT_TRUE(XDoTool({"click", "1"}));
          statusDuring = driver.Status();
        },
        &seconds));
    changed = ChangedFraction(before, during, client);
    EXPECT_LT(changed, 0.05) << "the window was not painted again during the wait (" << during << ")";
    EXPECT_LT(seconds, 7.5);
    // The click held back acts once START is done: it stops the engine.
    EXPECT_TRUE(Driver::WaitUntil([&] { return driver.Status() == StatusPushPlayToEnable; },
                                  std::chrono::seconds(10)))
        << "status: " << driver.Status();
    EXPECT_EQ(driver.Boxes().size(), 3u) << driver.Boxes().back();
  });
  EXPECT_EQ(exitCode, 0);
  std::printf("START on a stopped server: boxes after %.2f s; status during the wait \"%s\"; %.1f %% of the "
              "window changed after the window manager hid and showed it during the wait\n",
              seconds, statusDuring.c_str(), changed * 100);
}

// The window manager's close (openbox's Alt+F4) during a START on a stopped
// server waits until START is done; then the program ends the ordinary way.
TEST_F(Desktop, ACloseDuringAStartOnAStoppedServerEndsTheProgramAfterIt) {
  double seconds = 0;
  bool shutDownDuringWait = true;
  const int exitCode = e2e::RunProgram(e2e::TestInstance, [&](Driver& driver) {
    HWND main = driver.Main();
    ASSERT_TRUE(WaitUntilShown(main));
    ASSERT_TRUE(Activate(main));
    ASSERT_TRUE(StartOnAStoppedServer(
        driver,
        [&] {
          EXPECT_TRUE(Keys("alt+F4"));
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          shutDownDuringWait = OnUiThread([] { return MarnivoShutDown(); });
        },
        &seconds));
    EXPECT_FALSE(shutDownDuringWait) << "the close ran during the wait";
    EXPECT_LT(seconds, 7.5);
    EXPECT_TRUE(Driver::WaitUntil([] { return OnUiThread([] { return MarnivoShutDown(); }); },
                                  std::chrono::seconds(10)))
        << "the close request was lost";
    EXPECT_EQ(driver.Boxes().size(), 3u) << driver.Boxes().back();
  });
  EXPECT_EQ(exitCode, 0);
  std::printf("Alt+F4 during a START on a stopped server: boxes after %.2f s, then the program ended\n", seconds);
}

}  // namespace
}  // namespace desktop
