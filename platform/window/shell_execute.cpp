// ShellExecuteA: only "open", handed to the desktop's URL handler. The test
// observer (test_observers.h) records the call instead.
#include <QDesktopServices>
#include <QUrl>
#include <cstring>
#include <functional>

#include "platform/window/test_observers.h"
#include "platform/window/text_codec.h"
#include "platform/window/window.h"

namespace platform {
namespace {

std::function<void(const ShellExecuteRecord&)>& ShellObserver() {
  static std::function<void(const ShellExecuteRecord&)> observer;
  return observer;
}

// The shell's results: above 32 is success.
HINSTANCE Result(UINT_PTR value) { return reinterpret_cast<HINSTANCE>(value); }
constexpr UINT_PTR Opened = 33;
constexpr UINT_PTR FileNotFound = 2;
constexpr UINT_PTR NoAssociation = 31;

}  // namespace

void SetShellExecuteObserver(std::function<void(const ShellExecuteRecord&)> observer) {
  ShellObserver() = std::move(observer);
}

}  // namespace platform

HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, INT) {
  using namespace platform;
  if (!file) return Result(FileNotFound);
  const char* verb = operation ? operation : "open";
  if (ShellObserver()) {
    ShellObserver()(ShellExecuteRecord{verb, file, owner});
    return Result(Opened);
  }
  if (std::strcmp(verb, "open") != 0) return Result(NoAssociation);
  const QUrl url = QUrl::fromUserInput(window::FromWindows1252(file));
  if (!url.isValid()) return Result(FileNotFound);
  return Result(QDesktopServices::openUrl(url) ? Opened : NoAssociation);
}
