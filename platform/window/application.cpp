// The Qt application and the hooks that let the kernel's waits run it.
//
// Waking the user-interface thread writes to an eventfd that a socket
// notifier on that thread watches: the write is allocation-free and
// thread-safe, and the notifier fires in every Qt event loop, modal ones
// included, where it serves the calls that other threads queued.
#include "platform/window/application.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <atomic>
#include <clocale>
#include <memory>

#include "platform/kernel/ui_thread.h"
#include "platform/window/images.h"
#include "platform/window/mnemonics.h"
#include "platform/window/procedure.h"
#include "platform/window/window_class.h"
#include "platform/window/window_record.h"

namespace platform {
namespace {

// The eventfd stays open for the life of the process, so that a late wake()
// from a worker never writes to a closed or reused descriptor.
std::atomic<int> WakeFd{-1};

struct Application {
  int argc = 0;  // QApplication keeps a reference to it
  char** argv = nullptr;
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QSocketNotifier> notifier;
};
Application* App = nullptr;

void Wait() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void Wake() {
  const int fd = WakeFd.load(std::memory_order_acquire);
  if (fd < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(fd, &one, sizeof one);
}

LRESULT Dispatch(const MSG* message) {
  return window::CallProcedure(message->hwnd, message->message, message->wParam, message->lParam);
}

const UiThreadHooks Hooks{Wait, Wake, Dispatch};

void Drain() {
  std::uint64_t count = 0;
  [[maybe_unused]] ssize_t got = ::read(WakeFd.load(), &count, sizeof count);
  ServeUiCalls();
}

}  // namespace

HINSTANCE InitApplication(int& argc, char** argv) {
  static const HINSTANCE Instance = reinterpret_cast<HINSTANCE>(static_cast<UINT_PTR>(0x400000));
  if (App) return Instance;
  App = new Application;
  App->argc = argc;
  App->argv = argv;
  // The menu bar is always drawn in the window (dialog_builder.cpp): asking
  // the desktop for a global menu would only open a D-Bus connection.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  App->app = std::make_unique<QApplication>(App->argc, App->argv);
  // QApplication takes the C library's locale from the environment; the
  // system's own texts ("%3.4f" latencies, the "%2lf" gain read-out) are
  // formatted with a decimal point whatever the user's locale. Qt's own
  // QLocale stays the user's.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setQuitOnLastWindowClosed(false);
  RegisterUiThread();
  if (WakeFd.load() < 0) WakeFd.store(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (WakeFd.load() >= 0) {
    App->notifier = std::make_unique<QSocketNotifier>(WakeFd.load(), QSocketNotifier::Read);
    QObject::connect(App->notifier.get(), &QSocketNotifier::activated, App->notifier.get(), [] { Drain(); });
  }
  InstallUiThreadHooks(&Hooks);
  window::InstallMnemonics();
  return Instance;
}

void ShutdownApplication() {
  if (!App) return;
  for (HWND window : window::AllWindowHandles()) {
    window::WindowRecord* record = window::FindWindowRecord(window);
    if (record && record->kind == window::Kind::TopLevel) window::DestroyWindowSilently(window);
  }
  window::DeleteRetiredWidgets();
  window::ReleaseImages();
  window::ForgetWindowClasses();
  InstallUiThreadHooks(nullptr);
  ServeUiCalls();  // nobody may stay waiting
  App->notifier.reset();
  App->app.reset();
  delete App;
  App = nullptr;
}

bool SaveWindowImage(HWND window, const char* pngPath) {
  window::WindowRecord* record = window::FindWindowRecord(window);
  if (!record || !record->widget || !pngPath) return false;
  return record->widget->grab().save(QString::fromLocal8Bit(pngPath), "PNG");
}

}  // namespace platform
