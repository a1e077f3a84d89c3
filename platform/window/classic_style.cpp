#include "platform/window/classic_style.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>

namespace platform::window {

QStyle* ClassicStyle() {
  static QPointer<QStyle> style;
  if (!style && qApp) {
    style = QStyleFactory::create(QStringLiteral("Windows"));
    if (style) style->setParent(qApp);
  }
  return style.data();
}

}  // namespace platform::window
