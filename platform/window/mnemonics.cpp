#include "platform/window/mnemonics.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <cctype>

#include "platform/window/top_window.h"
#include "platform/window/window_record.h"

namespace platform::window {
namespace {

// The letter after a single '&', upper case; 0 when there is none.
char MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// The letter of an Alt+letter (or Alt+digit) press; 0 for any other key.
char AltLetter(const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (modifiers != Qt::AltModifier) return 0;
  const int code = key.key();
  if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
    return static_cast<char>(code);
  return 0;
}

HWND TemplateWindowOf(QObject* receiver) {
  auto* widget = qobject_cast<QWidget*>(receiver);
  if (!widget) return nullptr;
  auto* top = dynamic_cast<TopWindow*>(widget->window());
  return top ? top->handle() : nullptr;
}

class MnemonicFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* receiver, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    const char letter = AltLetter(*static_cast<QKeyEvent*>(event));
    if (!letter) return false;
    const HWND target = MnemonicTarget(TemplateWindowOf(receiver), letter);
    if (!target) return false;
    if (event->type() == QEvent::ShortcutOverride) {
      // Taken here, so that no menu-bar shortcut of the same letter fires;
      // the press itself follows as a KeyPress.
      event->accept();
      return true;
    }
    WindowRecord* control = FindWindowRecord(target);
    if (auto* button = qobject_cast<QAbstractButton*>(control ? control->widget.data() : nullptr)) button->click();
    return true;
  }
};

}  // namespace

HWND MnemonicTarget(HWND window, char letter) {
  WindowRecord* top = FindWindowRecord(window);
  if (!top || top->kind != Kind::TopLevel || !letter) return nullptr;
  letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  HWND imageMatch = nullptr;
  for (HWND child : top->children) {
    WindowRecord* control = FindWindowRecord(child);
    if (!control || (control->kind != Kind::PushButton && control->kind != Kind::CheckBox)) continue;
    if (!control->widget || !control->widget->isVisible() || !control->widget->isEnabled()) continue;
    if (MnemonicOf(control->text) != letter) continue;
    const bool showsImage = control->kind == Kind::PushButton && (control->style & (BS_ICON | BS_BITMAP)) &&
                            control->image;
    if (!showsImage) return child;
    if (!imageMatch) imageMatch = child;
  }
  return imageMatch;
}

void InstallMnemonics() {
  static MnemonicFilter* filter = nullptr;
  if (filter || !qApp) return;
  filter = new MnemonicFilter(qApp);
  qApp->installEventFilter(filter);
  QObject::connect(qApp, &QObject::destroyed, [] { filter = nullptr; });
}

}  // namespace platform::window
