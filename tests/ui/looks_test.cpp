// The looks the templates assume: trackbars without a fill, group-box titles
// on the frame line, the small class icon 104 in the title bar, and dialogs
// that cannot be minimized.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWidget>

#include "platform/window/window.h"
#include "platform/window/window_record.h"
#include "tests/ui/program_harness.h"
#include "ui/commands.h"
#include "ui/images/monogram_small_16.xpm"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using LooksTest = ProgramTest;

QWidget* WidgetOf(HWND window) {
  auto* record = platform::window::FindWindowRecord(window);
  return record ? record->widget.data() : nullptr;
}

// A row of the slider's picture a quarter from the top (+25 dB side of the
// centred thumb) and one a quarter from the bottom: a fill would make them
// differ.
TEST_F(LooksTest, BandSlidersHaveNoFillAndGroupTitlesSitOnTheFrameLine) {
  RunProgram([&] {
    HWND w = MainWindow;
    QWidget* slider = WidgetOf(GetDlgItem(w, 1005));
    ASSERT_NE(slider, nullptr);
    SendDlgItemMessageA(w, 1005, TBM_SETPOS, 1, 50);
    const QImage picture = slider->grab().toImage();
    const int above = picture.height() / 4;
    const int below = picture.height() - 1 - above;
    int differing = 0;
    for (int x = 0; x < picture.width(); ++x)
      if (picture.pixel(x, above) != picture.pixel(x, below)) ++differing;
    EXPECT_EQ(differing, 0) << "the channel is filled on one side of the thumb";

    auto* group = WidgetOf(w)->findChild<QGroupBox*>();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->style()->styleHint(QStyle::SH_GroupBox_TextLabelVerticalAlignment, nullptr, group) &
                Qt::AlignVCenter);
  });
}

TEST_F(LooksTest, TheTitleBarShowsTheSmallIcon) {
  RunProgram([&] {
    const QImage shown = WidgetOf(MainWindow)->windowIcon().pixmap(QSize(16, 16)).toImage();
    const QImage small = QImage(monogram_small_16_xpm).convertToFormat(shown.format());
    ASSERT_EQ(shown.size(), QSize(16, 16));
    EXPECT_EQ(shown, small);
  });
}

TEST_F(LooksTest, ADialogWithoutAMinimizeBoxIsPutBack) {
  RunProgram([&] {
    bool restored = false;
    WhenDialogOpens([&](HWND dialog) {
      QWidget* panel = WidgetOf(dialog);
      panel->setWindowState(Qt::WindowMinimized);
      restored = WaitUntil([&] { return !(panel->windowState() & Qt::WindowMinimized) && panel->isVisible(); },
                           std::chrono::seconds(5));
      SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    SendMessageA(MainWindow, WM_COMMAND, IDM_CONFIG, 0);
    OpenDialog = nullptr;
    EXPECT_TRUE(restored);
  });
}

}  // namespace
}  // namespace ui_test
