#include "platform/window/control_messages.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include "platform/window/buttons.h"
#include "platform/window/images.h"
#include "platform/window/text_codec.h"
#include "platform/window/trackbar.h"

namespace platform::window {
namespace {

// A static shows '&' as the underline of the next letter; Qt labels without a
// buddy show it as it is, so drop single ones and keep "&&" as one.
QString StaticText(const QString& text) {
  if (!text.contains(u'&')) return text;
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') shown.append(u'&');
      else continue;
      ++i;
      continue;
    }
    shown.append(text[i]);
  }
  return shown;
}

// BS_MULTILINE: break at spaces so that each line fits the button.
QString WrapButtonText(const QString& text, const QFontMetrics& metrics, int width) {
  if (width <= 0 || metrics.horizontalAdvance(QString(text).remove(u'&')) <= width) return text;
  QStringList lines;
  QString line;
  for (const QString& word : text.split(u' ')) {
    const QString wider = line.isEmpty() ? word : line + u' ' + word;
    if (!line.isEmpty() && metrics.horizontalAdvance(QString(wider).remove(u'&')) > width) {
      lines.append(line);
      line = word;
    } else {
      line = wider;
    }
  }
  lines.append(line);
  return lines.join(u'\n');
}

void ShowButtonImage(WindowRecord& button, PushButton& widget) {
  ImageRecord* image = FindImage(button.image);
  if (!image) {
    widget.setIcon(QIcon());
    return;
  }
  widget.setIcon(QIcon(image->pixmap));
  widget.setIconSize(image->pixmap.size());
}

LRESULT ButtonMessage(WindowRecord& button, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* push = dynamic_cast<PushButton*>(button.widget.data());
  auto* check = dynamic_cast<CheckBox*>(button.widget.data());
  switch (message) {
    case BM_GETCHECK:
      return check && check->isChecked() ? BST_CHECKED : BST_UNCHECKED;
    case BM_SETCHECK:
      if (check) check->setChecked(wParam == BST_CHECKED);  // no notification
      return 0;
    case BM_CLICK:
      if (push) push->click();
      if (check) check->click();
      return 0;
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(button.image);
    case BM_SETIMAGE: {
      if (wParam != IMAGE_ICON && wParam != IMAGE_BITMAP) return 0;
      HANDLE previous = button.image;
      HANDLE next = reinterpret_cast<HANDLE>(lParam);
      ImageRecord* image = FindImage(next);
      const ImageKind wanted = wParam == IMAGE_ICON ? ImageKind::Icon : ImageKind::Bitmap;
      if (next && (!image || image->kind != wanted)) return 0;
      button.image = next;
      ShowRecordText(button);
      return reinterpret_cast<LRESULT>(previous);
    }
    default:
      return 0;
  }
}

LRESULT TrackbarMessage(WindowRecord& control, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* bar = dynamic_cast<Trackbar*>(control.widget.data());
  if (!bar) return 0;
  switch (message) {
    case TBM_GETPOS: return bar->value();
    case TBM_GETRANGEMIN: return bar->minimum();
    case TBM_GETRANGEMAX: return bar->maximum();
    case TBM_SETPOS: bar->SetPosition(static_cast<int>(lParam)); return 0;
    case TBM_SETRANGE: bar->SetRange(LOWORD(static_cast<UINT_PTR>(lParam)), HIWORD(static_cast<UINT_PTR>(lParam))); return 0;
    case TBM_SETTICFREQ: bar->SetTicFrequency(static_cast<int>(wParam)); return 0;
    case TBM_SETPAGESIZE: {
      const int previous = bar->PageSize();
      bar->SetPageSize(static_cast<int>(lParam));
      return previous;
    }
    case TBM_GETPAGESIZE: return bar->PageSize();
    case TBM_SETLINESIZE: bar->SetLineSize(static_cast<int>(lParam)); return 0;
    default: return 0;
  }
}

}  // namespace

void ShowRecordText(WindowRecord& window) {
  QWidget* widget = window.widget.data();
  if (!widget) return;
  const QString text = FromWindows1252(window.text);
  switch (window.kind) {
    case Kind::TopLevel:
      widget->setWindowTitle(text);
      break;
    case Kind::PushButton: {
      auto* button = static_cast<PushButton*>(widget);
      ShowButtonImage(window, *button);
      if ((window.style & (BS_ICON | BS_BITMAP)) && window.image) {
        button->setText(QString());
      } else if (window.style & BS_MULTILINE) {
        button->setText(WrapButtonText(text, button->fontMetrics(), button->width() - 8));
      } else {
        button->setText(text);
      }
      break;
    }
    case Kind::CheckBox:
      static_cast<CheckBox*>(widget)->setText(text);
      break;
    case Kind::Static:
      static_cast<QLabel*>(widget)->setText((window.style & SS_NOPREFIX) ? text : StaticText(text));
      break;
    case Kind::GroupBox:
      static_cast<QGroupBox*>(widget)->setTitle(text);
      break;
    case Kind::Trackbar:
      break;
  }
}

LRESULT TextMessage(WindowRecord& window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // The same text again (a label a worker rewrites each block) has
      // nothing to redraw.
      if (window.text == (text ? text : "")) return TRUE;
      window.text = text ? text : "";
      ShowRecordText(window);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || wParam == 0) return 0;
      const std::size_t count = std::min<std::size_t>(window.text.size(), wParam - 1);
      std::memcpy(buffer, window.text.data(), count);
      buffer[count] = '\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(window.text.size());
    default:
      return 0;
  }
}

LRESULT ControlMessage(WindowRecord& control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETTEXT || message == WM_GETTEXT || message == WM_GETTEXTLENGTH)
    return TextMessage(control, message, wParam, lParam);
  switch (control.kind) {
    case Kind::PushButton:
    case Kind::CheckBox:
      return ButtonMessage(control, message, wParam, lParam);
    case Kind::Trackbar:
      return TrackbarMessage(control, message, wParam, lParam);
    default:
      return 0;
  }
}

}  // namespace platform::window
