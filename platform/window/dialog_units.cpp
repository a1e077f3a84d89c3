#include "platform/window/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "platform/window/window.h"

namespace platform::window {

DialogUnits DialogUnitsOf(const DialogTemplate& dialogTemplate) {
  DialogUnits units;
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (dialogTemplate.style & DS_SETFONT) {
    const QString family = QString::fromLatin1(dialogTemplate.typeface ? dialogTemplate.typeface : "");
    if (!family.isEmpty() && QFontDatabase::hasFamily(family)) {
      font = QFont(family);
    } else {
      // The nearest installed sans font.
      font = QFont(QStringLiteral("Sans Serif"));
      font.setStyleHint(QFont::SansSerif);
      font.setFamily(QFontInfo(font).family());
    }
    if (dialogTemplate.pointSize > 0) font.setPointSize(dialogTemplate.pointSize);
    if (dialogTemplate.weight > 0) font.setWeight(static_cast<QFont::Weight>(dialogTemplate.weight));
    font.setItalic(dialogTemplate.italic != 0);
  }
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  units.font = font;
  units.baseX = (alphabet / 26 + 1) / 2;
  units.baseY = metrics.height();
  return units;
}

}  // namespace platform::window
