// START while the sound server does not answer (all its processes stopped
// with SIGSTOP). Both opens wait for it at the same time, so START returns
// after one wait of the sound system (5 s), where one open after the other
// took 10 s; the boxes are the ones the opens one after the other gave,
// playback's first. Meanwhile the window goes on painting and running its
// timers, and a close request from the window manager waits until START is
// done. Once the server goes on (SIGCONT), START streams.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_record.h"
#include "tests/e2e/e2e_tests.h"
#include "tests/e2e/program_driver.h"
#include "tests/e2e/sound_lab.h"
#include "tests/e2e/stopped_server.h"
#include "tests/e2e/test_signals.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// What the user-interface thread does, timed: the main window's paints (of
// the window or any of its controls), the ticks of a 20 ms timer that also
// asks the window to repaint, and (when asked) a close request of the window
// manager sent from that timer. User-interface thread only, from Install on.
class WindowActivity : public QObject {
 public:
  void Install(HWND main) {
    platform::window::WindowRecord* record = platform::window::FindWindowRecord(main);
    window_ = record != nullptr ? record->widget.data() : nullptr;
    qApp->installEventFilter(this);
    QObject::connect(&ticker_, &QTimer::timeout, this, [this] { Tick(); });
    ticker_.start(20);
  }
  void Remove() {
    ticker_.stop();
    qApp->removeEventFilter(this);
  }
  // At the first tick from `when` on, the window manager asks to close the
  // main window (as its close box does).
  void CloseAt(Clock::time_point when) { closeAt_ = when; }

  // Events whose time lies in [from, to].
  int PaintsBetween(Clock::time_point from, Clock::time_point to) const { return Count(paints_, from, to); }
  int TicksBetween(Clock::time_point from, Clock::time_point to) const { return Count(ticks_, from, to); }
  // When the close was asked for (the epoch while it was not).
  Clock::time_point ClosedAt() const { return closedAt_; }
  // True when the shutdown had begun by the time the close request returned.
  bool ShutDownByTheRequest() const { return shutDownByRequest_; }

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && window_ != nullptr) {
      auto* widget = qobject_cast<QWidget*>(object);
      if (widget != nullptr && widget->window() == window_) paints_.push_back(Clock::now());
    }
    return false;
  }

 private:
  void Tick() {
    ticks_.push_back(Clock::now());
    if (window_ != nullptr) window_->update();
    if (closedAt_ == Clock::time_point{} && closeAt_ != Clock::time_point{} && Clock::now() >= closeAt_ &&
        window_ != nullptr) {
      closedAt_ = Clock::now();
      window_->close();
      shutDownByRequest_ = MarnivoShutDown();
    }
  }
  static int Count(const std::vector<Clock::time_point>& times, Clock::time_point from, Clock::time_point to) {
    int n = 0;
    for (Clock::time_point t : times) n += t >= from && t <= to ? 1 : 0;
    return n;
  }

  QPointer<QWidget> window_;
  QTimer ticker_;
  std::vector<Clock::time_point> paints_;
  std::vector<Clock::time_point> ticks_;
  Clock::time_point closeAt_{};
  Clock::time_point closedAt_{};
  bool shutDownByRequest_ = false;
};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// What START on a server that does not answer shows: each open's refusal,
// playback's first, then the capture start refused on the handle that never
// opened.
const std::vector<std::string> kStalledStartBoxes = {
    "Marnivo: Multimedia OUT System Error: The sound server did not answer within 5 seconds",
    "Marnivo: Multimedia IN System Error: The sound server did not answer within 5 seconds",
    "Marnivo: Multimedia IN System Error: The sound device handle is not open.",
};

// One wait of the sound system (5 s) and a margin for a busy machine; one
// open after the other took at least 10 s.
constexpr double kStartBoundSeconds = 7.5;

// Each test records the window's activity from the program's start on and
// presses START with every server process stopped.
class StalledStart : public testing::Test {
 protected:
  // Starts recording the main window's paints and timer ticks (driver thread).
  void WatchWindow(Driver& driver) {
    OnUiThread([&] {
      activity.Install(driver.Main());
      return 0;
    });
  }
  // Clicks START while every server process is stopped and times the click
  // into begin, end and elapsed; the server goes on once START has returned.
  // `beforeClick` runs with the server stopped, just before the click.
  // Driver thread.
  testing::AssertionResult ClickStartOnTheStoppedServer(Driver& driver,
                                                        const std::function<void()>& beforeClick = {}) {
    StoppedServer server;
    if (server.Empty()) return testing::AssertionFailure() << "no server processes in $MARNIVO_SOUND_DIR/pids";
    begin = Clock::now();
    if (beforeClick) beforeClick();
    driver.Click(IDC_START);
    end = Clock::now();
    elapsed = Seconds(end - begin);
    return testing::AssertionSuccess();
  }

  WindowActivity activity;
  Clock::time_point begin;
  Clock::time_point end;
  double elapsed = 0;
};

TEST_F(StalledStart, WaitsOnceWithTheWindowPaintingThenStreamsWhenTheServerGoesOn) {
  SoundLab lab;
  std::string error;
  ASSERT_TRUE(lab.Start(WhiteNoise(8000, 3), &error)) << error;
  int paints = 0;
  int ticks = 0;
  const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
    WatchWindow(driver);
    ASSERT_TRUE(ClickStartOnTheStoppedServer(driver));
    EXPECT_LT(elapsed, kStartBoundSeconds);
    EXPECT_GT(elapsed, 4.0) << "START did not wait for the server: was it stopped?";
    EXPECT_EQ(driver.Boxes(), kStalledStartBoxes);
    EXPECT_EQ(driver.Status(), StatusRunning);
    // Well inside the wait, not at its edges.
    const auto from = begin + std::chrono::milliseconds(500);
    const auto to = end - std::chrono::milliseconds(500);
    OnUiThread([&] {
      paints = activity.PaintsBetween(from, to);
      ticks = activity.TicksBetween(from, to);
      activity.Remove();
      return 0;
    });
    EXPECT_GT(ticks, 10) << "the timer did not run during the wait";
    EXPECT_GT(paints, 0) << "the window did not paint during the wait";

    driver.Click(IDC_START);  // STOP
    EXPECT_EQ(driver.Status(), StatusPushPlayToEnable);

    // The server goes on: START streams, and no box comes.
    lab.Stop();
    ASSERT_TRUE(lab.Start(WhiteNoise(8000, 3), &error)) << error;
    driver.Click(IDC_START);
    EXPECT_EQ(driver.Status(), StatusRunning);
    EXPECT_TRUE(WaitForOutput(lab, 1000.0)) << "nothing came through after the server went on";
    EXPECT_EQ(driver.Boxes().size(), kStalledStartBoxes.size()) << driver.Boxes().back();
    driver.Click(IDC_START);  // STOP
  });
  EXPECT_EQ(exitCode, 0);
  std::printf("START on a stopped server returned after %.2f s; during the wait the window painted %d times "
              "and its 20 ms timer ticked %d times\n",
              elapsed, paints, ticks);
  lab.Stop();
}

TEST_F(StalledStart, ACloseRequestDuringTheWaitEndsTheProgramAfterStart) {
  std::vector<std::string> boxes;
  const int exitCode = RunProgram(TestInstance, [&](Driver& driver) {
    WatchWindow(driver);
    ASSERT_TRUE(ClickStartOnTheStoppedServer(driver, [&] {
      OnUiThread([&] {
        activity.CloseAt(begin + std::chrono::seconds(1));
        return 0;
      });
    }));
    EXPECT_LT(elapsed, kStartBoundSeconds);
    // The close was asked for during the wait and held: the shutdown had not
    // begun when the request returned, and START ran to its end (its last box
    // is the capture start's).
    const Clock::time_point closedAt = OnUiThread([&] { return activity.ClosedAt(); });
    EXPECT_TRUE(closedAt > begin && closedAt < end) << "the close request did not come during the wait";
    EXPECT_FALSE(OnUiThread([&] { return activity.ShutDownByTheRequest(); })) << "the close was not held";
    boxes = driver.Boxes();
    EXPECT_EQ(boxes, kStalledStartBoxes);
    // Then the held close reaches the window: the program ends by itself.
    EXPECT_TRUE(Driver::WaitUntil([] { return OnUiThread([] { return MarnivoShutDown(); }); },
                                  std::chrono::seconds(10)))
        << "the close request was lost";
    OnUiThread([&] {
      activity.Remove();
      return 0;
    });
  });
  EXPECT_EQ(exitCode, 0);
  std::printf("START with a close request during the wait returned after %.2f s, %zu boxes, then the program "
              "ended\n",
              elapsed, boxes.size());
}

}  // namespace
}  // namespace e2e
