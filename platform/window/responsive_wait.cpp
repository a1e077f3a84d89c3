#include "platform/window/responsive_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/kernel/ui_thread.h"
#include "platform/window/window.h"

namespace platform {
namespace {

// User-interface thread only.
int WaitDepth = 0;
std::vector<HWND> HeldCloses;

}  // namespace

void RunWhileWindowsRespond(const std::function<void()>& work) {
  if (QCoreApplication::instance() == nullptr || !IsUiThread()) {
    work();
    return;
  }
  QEventLoop loop;
  std::thread worker([&] {
    work();
    // Queued to the loop's thread: it quits the loop even when posted before
    // the loop runs.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  ++WaitDepth;
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  // exec also returns when the application is told to exit; the work is
  // bounded, so it is awaited here either way.
  worker.join();
  --WaitDepth;
  if (WaitDepth > 0) return;
  std::vector<HWND> closes;
  closes.swap(HeldCloses);
  for (HWND window : closes) PostMessageA(window, WM_CLOSE, 0, 0);
}

namespace window {

bool HoldCloseRequest(HWND window) {
  if (WaitDepth == 0) return false;
  if (std::find(HeldCloses.begin(), HeldCloses.end(), window) == HeldCloses.end()) HeldCloses.push_back(window);
  return true;
}

}  // namespace window
}  // namespace platform
