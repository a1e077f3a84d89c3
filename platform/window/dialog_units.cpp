#include "platform/window/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <cmath>

#include "platform/window/window.h"

namespace platform::window {
namespace {

QFont TemplateFont(const DialogTemplate& dialogTemplate) {
  const QString family = QString::fromLatin1(dialogTemplate.typeface ? dialogTemplate.typeface : "");
  if (!family.isEmpty() && QFontDatabase::hasFamily(family)) return QFont(family);
  for (const char* substitute : {"Liberation Sans", "Arimo", "Arial"}) {
    if (QFontDatabase::hasFamily(QString::fromLatin1(substitute))) return QFont(QString::fromLatin1(substitute));
  }
  QFont font(QStringLiteral("Sans Serif"));
  font.setStyleHint(QFont::SansSerif);
  font.setFamily(QFontInfo(font).family());
  return font;
}

}  // namespace

DialogUnits DialogUnitsOf(const DialogTemplate& dialogTemplate) {
  DialogUnits units;
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  if (dialogTemplate.style & DS_SETFONT) {
    font = TemplateFont(dialogTemplate);
    if (dialogTemplate.pointSize > 0) font.setPointSize(dialogTemplate.pointSize);
    if (dialogTemplate.weight > 0) font.setWeight(static_cast<QFont::Weight>(dialogTemplate.weight));
    font.setItalic(dialogTemplate.italic != 0);
  }
  const QFontMetricsF metrics(font);
  const qreal average =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
  units.font = font;
  units.baseX = std::max(1, static_cast<int>(std::lround(average * 5 / 4)));
  units.baseY = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
  return units;
}

}  // namespace platform::window
