// Calls from worker threads: each is served by the user-interface thread while
// the worker waits, wherever that thread is waiting (SuspendThread of the very
// worker, a modal dialog, a shown message box).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/kernel/kernel.h"
#include "platform/kernel/thread_end.h"
#include "platform/kernel/ui_thread.h"
#include "platform/window/test_observers.h"
#include "window_test_support.h"

namespace {

// Checks that window calls made on a worker thread are carried out by the user-interface thread
// and that their results reach the worker. The fixture makes one small window on the test's
// thread. A test then starts a worker that writes or reads text or opens a message box, while the
// test's own thread sits in some wait: SuspendThread, a Qt wait loop, MessageBoxA, DialogBoxParamA
// or GetMessageA. Outcomes come back through atomics and the label's text. The worker is joined,
// or suspended and ended, before the window is destroyed.
constexpr int kTemplateId = 9301;
constexpr int kLabel = 1032;
constexpr UINT kWrite = WM_USER + 40;

const platform::DialogControl kControls[] = {
    {WC_BUTTONA, "OK", IDOK, 10, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP, 0},
    {WC_STATICA, "0", kLabel, 10, 10, 100, 10, SS_LEFT, 0},
};
// The trailing 2 is the number of entries in kControls and has to change with it.
const platform::DialogTemplate kTemplate = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 130, 60, nullptr, nullptr, "Labels",
    8, "MS Sans Serif", 400, 0, 0, kControls, 2};

std::string Label(HWND window) {
  char text[64] = {};
  GetDlgItemTextA(window, kLabel, text, sizeof text);
  return text;
}

class CrossThread : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterDialogTemplate(kTemplateId, &kTemplate);
    window_ = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kTemplateId), nullptr, nullptr, 0);
    ASSERT_NE(nullptr, window_);
  }
  void TearDown() override {
    // An empty observer replaces one whose lambda captured a finished test's locals. The tests
    // that look for a real QMessageBox also depend on this.
    platform::SetMessageBoxObserver({});
    DestroyWindow(window_);
  }
  HWND window_ = nullptr;
};

// A kernel worker that writes the label for every kWrite it takes.
struct LabelWorker {
  // Routine is a plain function pointer without captures, so the target window is passed through
  // this static, set before the thread starts.
  static HWND Window;
  static std::atomic<int> Begun;
  static DWORD Routine(LPVOID) {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      if (message.message != kWrite) continue;
      // Counted before the write, because SetDlgItemTextA blocks until the user-interface thread
      // serves it. Counting afterwards could leave SuspendThread with no pending write to serve.
      Begun.fetch_add(1);
      SetDlgItemTextA(Window, kLabel, "from worker \xB0");
    }
    return 0;
  }
};
HWND LabelWorker::Window;
std::atomic<int> LabelWorker::Begun;

TEST_F(CrossThread, WorkerWriteIsServedInsideSuspendThreadOfThatWorker) {
  LabelWorker::Window = window_;
  LabelWorker::Begun = 0;
  DWORD id = 0;
  HANDLE worker = CreateThread(nullptr, 0, &LabelWorker::Routine, nullptr, 0, &id);
  ASSERT_NE(nullptr, worker);
  // Posted straight after CreateThread, so the message has to be kept even if the worker has not
  // reached GetMessageA yet.
  ASSERT_TRUE(PostThreadMessageA(id, kWrite, 0, 0));
  // The worker is now inside its write (or about to be), waiting for us.
  ASSERT_TRUE(QTest::qWaitFor([] { return LabelWorker::Begun.load() == 1; }, 20000) ||
              LabelWorker::Begun.load() == 1);
  // The result is the previous suspend count, 0 for a running thread. The call has to serve the
  // pending write before it can return, or both threads would wait for each other.
  EXPECT_EQ(0u, SuspendThread(worker));  // returns once the worker is parked
  EXPECT_EQ("from worker \xB0", Label(window_));
  // Routine gets no WM_QUIT here and would go on waiting in GetMessageA, so the worker is ended
  // while it is suspended.
  EXPECT_TRUE(platform::EndSuspendedThread(worker));
  CloseHandle(worker);
}

TEST_F(CrossThread, WorkerMessageBoxIsShownOnTheUserInterfaceThread) {
  std::vector<platform::MessageBoxRecord> boxes;
  // The observer answers in place of a real box, and its return value becomes the result of
  // MessageBoxA. The vector has no lock: it is filled while the worker waits and read after join.
  platform::SetMessageBoxObserver([&](const platform::MessageBoxRecord& box) {
    boxes.push_back(box);
    return IDOK;
  });
  std::atomic<DWORD> workerId{0};
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    answer = MessageBoxA(nullptr, "Out of memory \xE8", "Marnivo: Memory Error", MB_OK | MB_ICONSTOP);
  });
  // qWaitFor keeps processing events, which lets this thread serve the worker's call. Calling join
  // first would block both threads. The start value -1 marks "no answer yet", as IDOK is 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.load() != -1; }, 20000));
  worker.join();
  EXPECT_EQ(IDOK, answer.load());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Out of memory \xE8", boxes[0].text);
  EXPECT_EQ("Marnivo: Memory Error", boxes[0].caption);
  EXPECT_EQ(MB_OK | MB_ICONSTOP, boxes[0].style);
  EXPECT_EQ(nullptr, boxes[0].owner);
  EXPECT_EQ(workerId.load(), boxes[0].callerThreadId);
  EXPECT_EQ(platform::UiThreadId(), boxes[0].shownOnThreadId);
}

// Clicks OK of the message box that is up, once `ready` holds.
void AnswerBoxWhen(std::function<bool()> ready, QString* shownText) {
  auto* poll = new QTimer;
  // Has to be set up before the box opens, since MessageBoxA blocks its caller. The timer then
  // fires inside the box's own event loop, retries until the box is up and ready() holds, and
  // deletes itself after the click.
  QObject::connect(poll, &QTimer::timeout, poll, [poll, ready, shownText] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !ready()) return;
    if (shownText) *shownText = box->text();
    box->button(QMessageBox::Ok)->click();
    poll->deleteLater();
  });
  poll->start(5);
}

TEST_F(CrossThread, RealMessageBoxFromAWorkerIsModalOnTheUiThread) {
  QString shown;
  AnswerBoxWhen([] { return true; }, &shown);
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = MessageBoxA(nullptr, "Caf\xE9", "Marnivo : Message ", MB_OK); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return answer.load() != -1; }, 20000));
  worker.join();
  EXPECT_EQ(IDOK, answer.load());
  EXPECT_EQ(QString::fromUtf8("Caf\u00E9"), shown);
}

TEST_F(CrossThread, WorkerWriteIsServedWhileAMessageBoxIsUp) {
  std::atomic<bool> written{false};
  std::thread worker;
  // Runs once an event loop turns, which is first the loop of the message box below, so the
  // worker's write falls in the time the box is up.
  QTimer::singleShot(0, [&] {
    worker = std::thread([&] {
      SetDlgItemTextA(window_, kLabel, "during box");
      written = true;
    });
  });
  // The flag is set after SetDlgItemTextA has returned, so the box cannot be answered before the
  // write was served.
  AnswerBoxWhen([&] { return written.load(); }, nullptr);
  EXPECT_EQ(IDOK, MessageBoxA(window_, "Wait", "Marnivo : Message ", MB_OK));
  worker.join();
  EXPECT_EQ("during box", Label(window_));
}

TEST_F(CrossThread, WorkerSendsAreServedInsideAModalDialog) {
  // Statics, because proc must convert to a plain function pointer and so cannot capture the
  // test's locals.
  static HWND Target;
  static std::atomic<bool> Done;
  static std::thread* Worker;
  Target = window_;
  Done = false;
  std::thread worker;
  Worker = &worker;
  auto proc = [](HWND dialog, UINT message, WPARAM, LPARAM) -> INT_PTR {
    if (message == WM_INITDIALOG) {
      *Worker = std::thread([dialog] {
        SetDlgItemTextA(Target, kLabel, "during dialog");
        char text[32] = {};
        SendDlgItemMessageA(dialog, kLabel, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        // The dialog and Target come from the same template and share the label's id. Reading the
        // template's "0" here shows that the write changed Target and not the dialog.
        if (std::string(text) == "0") Done = true;
      });
      auto* poll = new QTimer;
      QObject::connect(poll, &QTimer::timeout, poll, [poll, dialog] {
        if (!Done) return;
        // 7 is neither IDOK nor IDCANCEL, so the result checked below can be told from that of a
        // button.
        EndDialog(dialog, 7);
        poll->deleteLater();
      });
      poll->start(5);
    }
    return 0;
  };
  EXPECT_EQ(7, DialogBoxParamA(nullptr, MAKEINTRESOURCE(kTemplateId), window_, proc, 0));
  worker.join();
  EXPECT_EQ("during dialog", Label(window_));
}

TEST_F(CrossThread, WorkerSendsAreServedInsideGetMessage) {
  std::atomic<LRESULT> length{-1};
  SetDlgItemTextA(window_, kLabel, "12345");
  std::thread worker([&] {
    length = SendMessageA(GetDlgItem(window_, kLabel), WM_GETTEXTLENGTH, 0, 0);
    PostMessageA(window_, WM_NULL, 0, 0);
    // Posted last: length is already stored when WM_QUIT makes GetMessageA return 0 and ends the
    // loop below.
    PostThreadMessageA(platform::UiThreadId(), WM_QUIT, 0, 0);
  });
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  worker.join();
  EXPECT_EQ(5, length.load());
}

}  // namespace
