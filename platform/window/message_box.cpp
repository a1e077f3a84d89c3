// MessageBoxA: a real box with an OK button, always shown by the
// user-interface thread; a worker that asks waits for the answer. It blocks
// the other windows (application-modal) unless it has no owner and
// MB_NOTICE_MODELESS, in which case the other windows stay usable while the
// call waits in a local event loop for the box to close. The test observer
// (test_observers.h) records and answers instead of showing.
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <functional>

#include "platform/kernel/kernel.h"
#include "platform/kernel/ui_thread.h"
#include "platform/window/test_observers.h"
#include "platform/window/text_codec.h"
#include "platform/window/window_record.h"

namespace platform {
namespace {

// User-interface thread only.
std::function<int(const MessageBoxRecord&)>& BoxObserver() {
  static std::function<int(const MessageBoxRecord&)> observer;
  return observer;
}

struct BoxRequest {
  HWND owner;
  LPCSTR text;
  LPCSTR caption;
  UINT type;
  DWORD callerThreadId;
  int result;
};

QMessageBox::Icon IconOf(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

void ServeBox(void* context) {
  auto* request = static_cast<BoxRequest*>(context);
  if (BoxObserver()) {
    MessageBoxRecord record{request->text ? request->text : "", request->caption ? request->caption : "",
                            request->type, request->owner, request->callerThreadId,
                            GetCurrentThreadId()};
    request->result = BoxObserver()(record);
    return;
  }
  if (!QApplication::instance() || !IsUiThread()) {
    request->result = 0;  // no window system to show it
    return;
  }
  window::WindowRecord* owner = window::FindWindowRecord(request->owner);
  QMessageBox box(IconOf(request->type),
                  request->caption ? window::FromWindows1252(request->caption) : QStringLiteral("Error"),
                  window::FromWindows1252(request->text), QMessageBox::Ok,
                  owner ? owner->widget.data() : nullptr);
  box.setTextFormat(Qt::PlainText);
  if (!owner && (request->type & MB_NOTICE_MODELESS) && IsUiThread()) {
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.show();
    loop.exec();
  } else {
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
  }
  request->result = IDOK;
}

}  // namespace

void SetMessageBoxObserver(std::function<int(const MessageBoxRecord&)> observer) {
  BoxObserver() = std::move(observer);
}

}  // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  platform::BoxRequest request{owner, text, caption, type, GetCurrentThreadId(), 0};
  platform::CallOnUiThread(platform::ServeBox, &request);
  return request.result;
}
