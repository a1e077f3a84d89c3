// Under a locale with a decimal comma (CTest runs this with
// LC_ALL=de_DE.UTF-8) the program's own texts keep their decimal point:
// the "%3.4f" latency labels and the "%2lf" gain read-out. Qt itself stays
// localised.
#include <gtest/gtest.h>

#include <QLocale>
#include <QTest>

#include <cstdlib>
#include <string>

#include "platform/window/window.h"
#include "platform/window/window_record.h"
#include "tests/ui/program_harness.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using LocaleTest = ProgramTest;

TEST_F(LocaleTest, LabelsKeepTheDecimalPointUnderAGermanLocale) {
  const char* wanted = std::getenv("LC_ALL");
  ASSERT_NE(wanted, nullptr) << "run with LC_ALL=de_DE.UTF-8 (ctest sets it)";
  // The environment's locale reached Qt: a missing locale would make this
  // test prove nothing (scripts/lib/common.sh generates it).
  ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(",")) << "locale " << wanted << " is not installed";
  RunProgram([&] {
    HWND w = MainWindow;
    EXPECT_EQ(Text(w, IDC_BUFFER_LATENCY), "0.1858");
    EXPECT_EQ(Text(w, IDC_TOTAL_LATENCY), "0.0929");
    // A real PageUp on the 25 Hz left slider: the read-out of one page step.
    auto* record = platform::window::FindWindowRecord(GetDlgItem(w, 1005));
    ASSERT_NE(record, nullptr);
    record->widget->setFocus();
    QTest::keyClick(record->widget.data(), Qt::Key_PageUp);
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "2.500000");
  });
}

}  // namespace
}  // namespace ui_test
