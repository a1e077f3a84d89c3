#include "tests/e2e/response_plot.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <algorithm>
#include <cmath>
#include <span>

#include "dsp/gain_curve.h"

namespace e2e {
namespace {

constexpr int kWidth = 1200;
constexpr int kHeight = 700;
constexpr int kLeftMargin = 80;
constexpr int kRightMargin = 30;
constexpr int kTopMargin = 70;
constexpr int kBottomMargin = 80;
constexpr double kLowHz = 20.0;
constexpr double kHighHz = 20000.0;
constexpr double kDbRange = 18.0;  // the axis runs from -18 to +18 dB
constexpr std::span<const int> kBandCentres = std::span(BandCentreFrequencies).subspan(1);

double X(double hz) {
  const double span = std::log10(kHighHz / kLowHz);
  return kLeftMargin + (kWidth - kLeftMargin - kRightMargin) * std::log10(hz / kLowHz) / span;
}

double Y(double db) {
  const double clamped = std::clamp(db, -kDbRange, kDbRange);
  return kTopMargin + (kHeight - kTopMargin - kBottomMargin) * (kDbRange - clamped) / (2.0 * kDbRange);
}

QString HzText(int hz) { return hz >= 1000 ? QString("%1k").arg(hz / 1000.0) : QString::number(hz); }

}  // namespace

bool SaveResponsePlot(const std::string& pngPath, const std::string& title, const std::vector<PlotCurve>& curves) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font("DejaVu Sans", 10);
  painter.setFont(font);
  const double left = X(kLowHz), right = X(kHighHz), top = Y(kDbRange), bottom = Y(-kDbRange);

  // Grid: every 3 dB; the decades and their 2 and 5 steps.
  painter.setPen(QPen(QColor(225, 225, 225), 1));
  for (int db = -18; db <= 18; db += 3) painter.drawLine(QPointF(left, Y(db)), QPointF(right, Y(db)));
  for (int hz : {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}) {
    painter.drawLine(QPointF(X(hz), top), QPointF(X(hz), bottom));
  }
  // Band centres: dashed, labelled above the plot.
  painter.setPen(QPen(QColor(150, 150, 150), 1, Qt::DashLine));
  for (int hz : kBandCentres) painter.drawLine(QPointF(X(hz), top), QPointF(X(hz), bottom));
  painter.setPen(QColor(90, 90, 90));
  painter.setFont(QFont("DejaVu Sans", 8));
  for (int hz : kBandCentres) {
    painter.drawText(QRectF(X(hz) - 30, top - 18, 60, 16), Qt::AlignCenter, HzText(hz));
  }
  painter.setFont(font);
  // 0 dB line and frame.
  painter.setPen(QPen(QColor(120, 120, 120), 1));
  painter.drawLine(QPointF(left, Y(0)), QPointF(right, Y(0)));
  painter.setPen(QPen(Qt::black, 1));
  painter.drawRect(QRectF(left, top, right - left, bottom - top));

  // Axis labels.
  for (int db = -18; db <= 18; db += 6) {
    painter.drawText(QRectF(left - 60, Y(db) - 9, 52, 18), Qt::AlignRight | Qt::AlignVCenter,
                     QString("%1%2 dB").arg(db > 0 ? "+" : "").arg(db));
  }
  for (int hz : {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}) {
    painter.drawText(QRectF(X(hz) - 40, bottom + 6, 80, 18), Qt::AlignCenter, HzText(hz) + " Hz");
  }
  painter.drawText(QRectF(left, bottom + 30, right - left, 20), Qt::AlignCenter,
                   "frequency (logarithmic); dashed: the equalizer's band centres");
  painter.setFont(QFont("DejaVu Sans", 12, QFont::Bold));
  painter.drawText(QRectF(0, 10, kWidth, 24), Qt::AlignCenter, QString::fromStdString(title));
  painter.setFont(font);

  // Curves and legend.
  painter.setClipRect(QRectF(left, top, right - left, bottom - top));
  for (const PlotCurve& curve : curves) {
    QPainterPath path;
    bool started = false;
    for (const ResponsePoint& p : curve.points) {
      if (p.hz < kLowHz || p.hz > kHighHz || !std::isfinite(p.db)) continue;
      const QPointF at(X(p.hz), Y(p.db));
      if (started) {
        path.lineTo(at);
      } else {
        path.moveTo(at);
        started = true;
      }
    }
    painter.setPen(QPen(QColor(QRgb(curve.rgb)), 2));
    painter.drawPath(path);
  }
  painter.setClipping(false);
  double legendY = top + 12;
  for (const PlotCurve& curve : curves) {
    painter.setPen(QPen(QColor(QRgb(curve.rgb)), 3));
    painter.drawLine(QPointF(right - 300, legendY), QPointF(right - 270, legendY));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(right - 262, legendY - 9, 258, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(curve.label));
    legendY += 20;
  }
  painter.end();
  return image.save(QString::fromStdString(pngPath), "PNG");
}

}  // namespace e2e
