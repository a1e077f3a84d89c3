#include "platform/window/responsive_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <system_error>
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
  // The end of the work is told through the kernel's posted call (its lock
  // is one that ThreadSanitizer sees), and the loop is quit on this thread.
  struct Wait {
    QEventLoop loop;
    bool ended = false;  // user-interface thread
    PostedUiCall call;
  } wait;
  wait.call.fn = [](void* context) {
    auto* w = static_cast<Wait*>(context);
    w->ended = true;
    w->loop.quit();
  };
  wait.call.context = &wait;
  std::thread worker;
  try {
    worker = std::thread([&] {
      work();
      PostUiCall(&wait.call);
    });
  } catch (const std::system_error&) {
    work();  // no thread to be had: the work runs here, the windows wait
    return;
  }
  ++WaitDepth;
  if (!wait.ended) wait.loop.exec(QEventLoop::ExcludeUserInputEvents);
  // exec also returns when the application is told to exit; the work is
  // bounded, so it is awaited here either way, and its posted call (which
  // lives here) has run before this returns.
  worker.join();
  while (!wait.ended) ServeUiCalls();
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
