// No clipped text: every static text, push button, check box and group-box
// title of templates 101, 105 and 107, and the widest texts the program writes
// into the main window's labels, fit the rectangle the control was given,
// measured with the control's own font. CTest runs this at the scale factors
// 1, 1.25 and 1.5 (QT_SCALE_FACTOR); logical pixels are measured, so the
// check is what a scaled screen shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>

#include <string>
#include <vector>

#include "platform/window/window.h"
#include "platform/window/window_record.h"
#include "tests/ui/program_harness.h"
#include "ui/commands.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"
#include "ui/status_texts.h"

namespace ui_test {
namespace {

using TextFitTest = ProgramTest;

QWidget* WidgetOfWindow(HWND window) {
  auto* record = platform::window::FindWindowRecord(window);
  return record ? record->widget.data() : nullptr;
}

// What part of `text` does not fit, in pixels (0 when it fits).
struct Fit {
  double width = 0;   // needed minus given
  double height = 0;
};

Fit Measure(QWidget* widget) {
  const QFontMetricsF metrics(widget->font());
  Fit fit;
  auto over = [&](double needW, double haveW, double needH, double haveH) {
    fit.width = std::max(0.0, needW - haveW);
    fit.height = std::max(0.0, needH - haveH);
  };
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    const int indent = std::max(0, label->indent());
    const double width = area.width() - indent;
    if (label->wordWrap()) {
      const QRectF need = metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::TextWordWrap, label->text());
      over(need.width(), width, need.height(), area.height());
    } else {
      over(metrics.horizontalAdvance(label->text()), width, metrics.height(), area.height());
    }
  } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    const QRect area = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
    const QString shown = QString(check->text()).remove(u'&');
    over(metrics.horizontalAdvance(shown), area.width(), metrics.height(), area.height());
  } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
    if (button->text().isEmpty()) return fit;  // shows an image
    QStyleOptionButton option;
    option.initFrom(button);
    const QRect area = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QStringList lines = QString(button->text()).remove(u'&').split(u'\n');
    double widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    over(widest, area.width(), lines.size() * metrics.lineSpacing() - metrics.leading(), area.height());
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    // The title sits on the frame line between the two corners.
    over(metrics.horizontalAdvance(group->title()), group->width() - 16, 0, 0);
  }
  return fit;
}

// Every control of `window` with text, measured.
void ExpectAllFit(HWND window, const char* where) {
  int measured = 0;
  QWidget* top = WidgetOfWindow(window);
  if (!top) {
    ADD_FAILURE() << where << ": no window";
    return;
  }
  for (QWidget* child : top->findChildren<QWidget*>()) {
    if (!qobject_cast<QLabel*>(child) && !qobject_cast<QAbstractButton*>(child) &&
        !qobject_cast<QGroupBox*>(child))
      continue;
    if (child->parentWidget() && qobject_cast<QAbstractButton*>(child->parentWidget())) continue;
    const Fit fit = Measure(child);
    QString text;
    if (auto* label = qobject_cast<QLabel*>(child)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(child)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(child)) text = group->title();
    EXPECT_EQ(fit.width, 0.0) << where << ": \"" << text.toStdString() << "\" is too wide by " << fit.width << " px";
    EXPECT_EQ(fit.height, 0.0) << where << ": \"" << text.toStdString() << "\" is too tall by " << fit.height
                               << " px";
    ++measured;
  }
  EXPECT_GT(measured, 0) << where;
}

TEST_F(TextFitTest, MainWindowTextsFitWithTheWidestValues) {
  RunProgram([&] {
    HWND w = MainWindow;
    ExpectAllFit(w, "main window as started");
    // The widest texts the program writes into each label.
    struct Value {
      int id;
      const char* text;
    };
    const Value widest[] = {{IDC_GAIN_DB, "-25.000000"}, {IDC_GAIN_DB, "12.000000"},
                            {IDC_FREQUENCY, "16000"},   {IDC_BUFFER_LATENCY, "5.9443"},
                            {IDC_TOTAL_LATENCY, "2.9722"}, {IDC_FFT_TIME, "9999"},
                            {IDC_PREAMP_PERCENT, "200"}};
    for (const Value& value : widest) {
      SetDlgItemTextA(w, value.id, value.text);
      ExpectAllFit(w, value.text);
    }
    for (const char* status : {StatusPushPlayToStart, StatusRunning, StatusClosingDevices, StatusPushPlayToEnable,
                               StatusResettingConfiguration, StatusPushPlayToRestart, StatusShuttingDown,
                               "LOST SYNCHRO IN BUFFER N\xB0 : 7 "}) {
      SetDlgItemTextA(w, IDC_STATUS, status);
      ExpectAllFit(w, status);
    }
  });
}

TEST_F(TextFitTest, DialogTextsFit) {
  RunProgram([&] {
    for (int command : {IDM_ABOUT, IDM_CONFIG}) {
      WhenDialogOpens([&](HWND dialog) {
        ExpectAllFit(dialog, command == IDM_ABOUT ? "About box" : "configuration panel");
        if (command == IDM_CONFIG) {
          SetDlgItemTextA(dialog, IDC_BLOCK_SIZE, "524288");
          ExpectAllFit(dialog, "configuration panel at 524288");
        }
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
      });
      SendMessageA(MainWindow, WM_COMMAND, command, 0);
      OpenDialog = nullptr;
    }
  });
}

}  // namespace
}  // namespace ui_test
