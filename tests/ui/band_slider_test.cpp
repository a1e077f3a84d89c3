// The band sliders: page steps scale, drags and line keys set from the thumb,
// link mode carries the partner along, Reset restores unity.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>
#include <QTest>

#include <cmath>
#include <string>

#include "dsp/gain_curve.h"
#include "platform/window/window.h"
#include "tests/ui/program_harness.h"
#include "ui/equalizer_panel.h"
#include "ui/main_window.h"
#include "ui/resource_ids.h"

namespace ui_test {
namespace {

using BandSliderTest = ProgramTest;

float PositionGain(int position) { return static_cast<float>(std::pow(10.0, (50 - position) * 0.025)); }
// A page of five positions corresponds to an exponent of 5 * 0.025 = 0.125, or 2.5 dB. The product
// is formed in double and rounded to float once per step, so a chain of steps must be expected as
// nested calls to match bit for bit.
float Scaled(float gain, double exponent) { return static_cast<float>(gain * std::pow(10.0, exponent)); }

// The thumb of a real trackbar moves before the control notifies its parent.
void Move(HWND w, int id, WORD code, int newPosition) {
  // Only the two thumb codes carry the position in the message. For the others 0 is sent, so a
  // handler that needs the position has to ask the control, which is why the thumb must be set
  // first.
  SendDlgItemMessageA(w, id, TBM_SETPOS, TRUE, newPosition);
  Scroll(w, WM_VSCROLL, id, code, code == TB_THUMBTRACK || code == TB_THUMBPOSITION ? newPosition : 0);
}

// Each call flips the flag, so two calls cancel out; tests that need a given state check
// LinkChannels.
void Link(HWND w) { SendMessageA(w, WM_COMMAND, IDC_LINK, 0); }

// Every SliderTable index drives slot index + 1 and shows its band's frequency.
TEST_F(BandSliderTest, EachSliderDrivesItsSlotAndShowsItsBand) {
  // The rows alternate left and right: the odd slot is the left channel of a band and the
  // following even slot the right one, both showing the same frequency. The ids are not
  // contiguous, so they are listed and not computed.
  struct Row { int id; int slot; const char* hz; };
  const Row rows[] = {
      {1005, 1, "25"},    {1044, 2, "25"},    {1006, 3, "40"},     {1045, 4, "40"},
      {1007, 5, "63"},    {1046, 6, "63"},    {1008, 7, "100"},    {1047, 8, "100"},
      {1009, 9, "160"},   {1048, 10, "160"},  {1010, 11, "250"},   {1049, 12, "250"},
      {1011, 13, "400"},  {1050, 14, "400"},  {1012, 15, "630"},   {1051, 16, "630"},
      {1013, 17, "1000"}, {1052, 18, "1000"}, {1014, 19, "1600"},  {1053, 20, "1600"},
      {1016, 21, "2500"}, {1054, 22, "2500"}, {1017, 23, "4000"},  {1055, 24, "4000"},
      {1019, 25, "6300"}, {1056, 26, "6300"}, {1020, 27, "10000"}, {1057, 28, "10000"},
      {1022, 29, "16000"}, {1058, 30, "16000"}};
  RunProgram([&] {
    HWND w = MainWindow;
    for (const Row& row : rows) {
      SCOPED_TRACE(row.id);
      // From the middle, one page up lands on 45 and multiplies the gain by 10^0.125, about 1.33,
      // which the readout shows as 2.5 dB with six decimals.
      Move(w, row.id, TB_PAGEUP, 45);
      EXPECT_EQ(BandGainTable[row.slot], Scaled(1.0f, 0.125));
      EXPECT_EQ(Text(w, IDC_FREQUENCY), row.hz);
      EXPECT_EQ(Text(w, IDC_GAIN_DB), "2.500000");
      // The loop covers the whole table, including slots 0 and 31, which no slider drives, so a
      // write to a wrong index shows up wherever it lands.
      for (int slot = 0; slot < 32; ++slot) {
        if (slot != row.slot) {
          EXPECT_EQ(BandGainTable[slot], 1.0f) << slot;
        }
      }
      // Without the reset the slot just moved would keep its gain and fail the unity check of the
      // next row.
      SendMessageA(w, WM_COMMAND, IDC_RESET, 0);
    }
  });
}

TEST_F(BandSliderTest, DragsSetTheGainAbsolutelyAndRebuildTheCurve) {
  RunProgram([&] {
    HWND w = MainWindow;
    Move(w, 1022, TB_THUMBTRACK, 0);
    EXPECT_EQ(BandGainTable[29], PositionGain(0));
    // The literal 17.78 is 10^1.25, the top of the range. It checks the scale independently of
    // PositionGain, as 0.0562 does for the bottom.
    EXPECT_NEAR(BandGainTable[29], 17.78f, 0.01f);
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "25.000000");
    EXPECT_EQ(Text(w, IDC_FREQUENCY), "16000");
    Move(w, 1022, TB_THUMBTRACK, 100);
    EXPECT_NEAR(BandGainTable[29], 0.0562f, 0.0001f);
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "-25.000000");

    // Left 1000 Hz (slot 17) sits at curve entry 187 for 16384-sample blocks.
    Move(w, 1013, TB_THUMBTRACK, 26);
    EXPECT_EQ(BinBoundaryTable[9], 187);
    // The drag must reach the curve as well as the table, and only on the left: the right curve
    // keeps 1.0 at the same entry.
    EXPECT_EQ(LeftGainCurve[187].load(), PositionGain(26));
    EXPECT_EQ(RightGainCurve[187].load(), 1.0f);
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "12.000000");
  });
}

TEST_F(BandSliderTest, PageStepAtTheRangeEndStillScalesByTheFullFactor) {
  RunProgram([&] {
    HWND w = MainWindow;
    // Position 98 is -24 dB, two positions short of the end. The page step takes off a full 2.5 dB
    // all the same, giving -26.5 dB, which is below the -25 dB that position 100 stands for in a
    // drag.
    Move(w, 1047, TB_THUMBTRACK, 98);
    Move(w, 1047, TB_PAGEDOWN, 100);  // the thumb only reaches the end
    EXPECT_EQ(BandGainTable[8], Scaled(PositionGain(98), -0.125));
    Move(w, 1047, TB_ENDTRACK, 100);  // the end of the action changes nothing
    EXPECT_EQ(BandGainTable[8], Scaled(PositionGain(98), -0.125));
    // The readout is computed back from a float gain, so it is compared with a tolerance and not
    // as text.
    EXPECT_NEAR(std::stod(Text(w, IDC_GAIN_DB)), -26.5, 1e-5);
  });
}

TEST_F(BandSliderTest, LinkedPageStepMovesAndScalesThePartnerKeepingTheRatio) {
  RunProgram([&] {
    HWND w = MainWindow;
    // This sets the right channel 5 dB above the left before linking, so that the later steps can
    // show whether the difference survives.
    Move(w, 1044, TB_THUMBTRACK, 40);  // right 25 Hz apart, link off
    EXPECT_EQ(BandGainTable[1], 1.0f);
    Link(w);
    ASSERT_EQ(LinkChannels, 1);
    Move(w, 1005, TB_PAGEUP, 45);      // left 25 Hz one page up
    // The partner moves by the same page, from 40 to 35, and does not jump to 45 where the moved
    // slider stands.
    EXPECT_EQ(Position(w, 1044), 35);
    EXPECT_EQ(BandGainTable[1], Scaled(1.0f, 0.125));
    EXPECT_EQ(BandGainTable[2], Scaled(PositionGain(40), 0.125));
    // The right thumb stood at 35, so one page down is 40. The left partner goes back from 45 to
    // 50.
    Move(w, 1044, TB_PAGEDOWN, 40);    // from the right side: the left partner follows down
    EXPECT_EQ(Position(w, 1005), 50);
    // The expected value repeats both multiplications because each one rounds to float;
    // PositionGain(40) alone might differ in the last bit.
    EXPECT_EQ(BandGainTable[2], Scaled(Scaled(PositionGain(40), 0.125), -0.125));
    EXPECT_EQ(BandGainTable[1], Scaled(Scaled(1.0f, 0.125), -0.125));
  });
}

TEST_F(BandSliderTest, LinkedPageStepWithThePartnerAtItsEndStillScalesIt) {
  RunProgram([&] {
    HWND w = MainWindow;
    Move(w, 1045, TB_THUMBTRACK, 0);
    Link(w);
    // The partner's thumb is already at the top and cannot move, but its gain is still multiplied:
    // 25 dB becomes 27.5 dB. Thumb and gain part here, which keeps the ratio between the channels.
    Move(w, 1006, TB_PAGEUP, 45);
    EXPECT_EQ(Position(w, 1045), 0);
    EXPECT_EQ(BandGainTable[4], Scaled(PositionGain(0), 0.125));
  });
}

TEST_F(BandSliderTest, LinkedDragMakesBothChannelsEqual) {
  RunProgram([&] {
    HWND w = MainWindow;
    Move(w, 1010, TB_THUMBTRACK, 80);
    Link(w);
    // A drag is absolute, so the partner takes the same position and gain whatever it had before;
    // the old difference between 80 and 50 is lost, unlike with a page step.
    Move(w, 1049, TB_THUMBTRACK, 20);  // right 250 Hz drags the left one along
    EXPECT_EQ(Position(w, 1010), 20);
    EXPECT_EQ(BandGainTable[11], PositionGain(20));
    EXPECT_EQ(BandGainTable[12], PositionGain(20));
    Link(w);
    EXPECT_EQ(LinkChannels, 0);
    Move(w, 1049, TB_THUMBTRACK, 60);  // unlinked again: only the right one
    EXPECT_EQ(Position(w, 1010), 20);
    EXPECT_EQ(BandGainTable[11], PositionGain(20));
    EXPECT_EQ(BandGainTable[12], PositionGain(60));
  });
}

// Arrow keys and Home/End: the gain follows the thumb's new position.
TEST_F(BandSliderTest, LineKeysAndEndsSetTheGainFromTheThumb) {
  // The position is where the thumb stands after the key, starting from 50 in each case. Both
  // channels and both link states occur, so the partner is looked up in either direction.
  struct Case { bool link; int id; int partnerId; int slot; int partnerSlot; WORD code; int position; };
  const Case cases[] = {
      {false, 1008, 1047, 7, 8, TB_LINEDOWN, 51}, {false, 1047, 1008, 8, 7, TB_LINEUP, 49},
      {false, 1014, 1053, 19, 20, TB_TOP, 0},     {false, 1053, 1014, 20, 19, TB_BOTTOM, 100},
      {true, 1008, 1047, 7, 8, TB_LINEDOWN, 51},  {true, 1058, 1022, 30, 29, TB_LINEUP, 49},
      {true, 1017, 1055, 23, 24, TB_TOP, 0},      {true, 1055, 1017, 24, 23, TB_BOTTOM, 100},
  };
  RunProgram([&] {
    HWND w = MainWindow;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.id << " code " << c.code << " link " << c.link);
      // The link command only toggles and Reset leaves the flag alone, so it is sent just when the
      // current state differs from the one the case needs.
      if (LinkChannels != (c.link ? 1 : 0)) Link(w);
      Move(w, c.id, c.code, c.position);
      EXPECT_EQ(BandGainTable[c.slot], PositionGain(c.position));
      char expected[32];
      // The format must match the readout's: %2lf gives six decimals, so position 51 is expected
      // as (50 - 51) * 0.5 = "-0.500000".
      std::snprintf(expected, sizeof expected, "%2lf", (50 - c.position) * 0.5);
      EXPECT_EQ(Text(w, IDC_GAIN_DB), expected);
      // Without the link the partner must still be at the middle with unity gain, which holds only
      // because every case ends with a reset.
      EXPECT_EQ(Position(w, c.partnerId), c.link ? c.position : 50);
      EXPECT_EQ(BandGainTable[c.partnerSlot], c.link ? PositionGain(c.position) : 1.0f);
      SendMessageA(w, WM_COMMAND, IDC_RESET, 0);
    }
  });
}

TEST_F(BandSliderTest, ThumbPositionAndEndTrackChangeNothing) {
  RunProgram([&] {
    HWND w = MainWindow;
    Move(w, 1009, TB_THUMBTRACK, 30);
    const std::string readOut = Text(w, IDC_GAIN_DB);
    // The thumb is put at 70 without a track notification, so any gain other than that of 30 would
    // show that one of the two codes below had been acted on.
    SendDlgItemMessageA(w, 1009, TBM_SETPOS, TRUE, 70);
    Scroll(w, WM_VSCROLL, 1009, TB_THUMBPOSITION, 70);
    Scroll(w, WM_VSCROLL, 1009, TB_ENDTRACK);
    EXPECT_EQ(BandGainTable[9], PositionGain(30));
    EXPECT_EQ(Text(w, IDC_GAIN_DB), readOut);
  });
}

TEST_F(BandSliderTest, ResetRestoresUnityAndKeepsTheRest) {
  RunProgram([&] {
    HWND w = MainWindow;
    Link(w);
    // With the link on, each of these moves changes both channels of its band, which gives the
    // four sliders checked after the reset.
    Move(w, 1013, TB_THUMBTRACK, 10);
    Move(w, 1058, TB_PAGEUP, 45);
    Scroll(w, WM_HSCROLL, IDC_PREAMP, TB_THUMBTRACK, 150);
    // The readouts are captured after the last move, since Reset is expected to leave them showing
    // that move and not 0 dB.
    const std::string hz = Text(w, IDC_FREQUENCY);
    const std::string db = Text(w, IDC_GAIN_DB);
    SendMessageA(w, WM_COMMAND, IDC_RESET, 0);
    for (int id : {1013, 1052, 1058, 1022}) EXPECT_EQ(Position(w, id), 50) << id;
    for (int slot = 0; slot < 32; ++slot) EXPECT_EQ(BandGainTable[slot], 1.0f) << slot;
    // The curve is rebuilt from the table, so unity has to appear here too. The check begins at
    // entry 2 and says nothing about entries 0 and 1.
    for (int e = 2; e < GainCurveEntries(); ++e) {
      ASSERT_EQ(LeftGainCurve[e].load(), 1.0f) << e;
      ASSERT_EQ(RightGainCurve[e].load(), 1.0f) << e;
    }
    EXPECT_EQ(Text(w, IDC_FREQUENCY), hz);
    EXPECT_EQ(Text(w, IDC_GAIN_DB), db);
    EXPECT_EQ(LinkChannels, 1);
    EXPECT_EQ(PreampPosition, 150);
  });
}

// The Qt slider of a band trackbar: the only one at a position that no other
// band slider holds.
QSlider* SliderWidget(HWND w, int id, int uniquePosition) {
  // The trackbar handle does not lead to its Qt widget, so the slider is marked by a position of
  // its own and then searched for. The mark stays on the thumb and the caller has to undo it. The
  // vertical test keeps the preamp slider out.
  SendDlgItemMessageA(w, id, TBM_SETPOS, TRUE, uniquePosition);
  QSlider* found = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    for (QSlider* slider : top->findChildren<QSlider*>())
      if (slider->isVisible() && slider->orientation() == Qt::Vertical && slider->value() == uniquePosition)
        found = slider;
  return found;
}

// Real keys on a real trackbar: the control sends the codes, the gains
// follow the thumb.
TEST_F(BandSliderTest, KeysOnTheControlMoveThumbAndGainTogether) {
  RunProgram([&] {
    HWND w = MainWindow;
    QSlider* slider = SliderWidget(w, 1013, 37);
    ASSERT_NE(slider, nullptr);
    slider->setFocus();
    // This takes the thumb from the marker position 37 back to 50, which the first key press
    // relies on to reach 51.
    SendMessageA(w, WM_COMMAND, IDC_RESET, 0);
    QTest::keyClick(slider, Qt::Key_Down);
    EXPECT_EQ(Position(w, 1013), 51);
    EXPECT_EQ(BandGainTable[17], PositionGain(51));
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_EQ(Position(w, 1013), 0);
    EXPECT_EQ(BandGainTable[17], PositionGain(0));
    EXPECT_EQ(Text(w, IDC_GAIN_DB), "25.000000");
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(Position(w, 1013), 100);
    EXPECT_EQ(BandGainTable[17], PositionGain(100));
    // A page up from the end scales the gain that is there: -25 dB plus 2.5 dB is -22.5 dB. The
    // value is expected through Scaled, since computing it from position 95 could round
    // differently.
    QTest::keyClick(slider, Qt::Key_PageUp);
    EXPECT_EQ(Position(w, 1013), 95);
    EXPECT_EQ(BandGainTable[17], Scaled(PositionGain(100), 0.125));
    EXPECT_EQ(Text(w, IDC_FREQUENCY), "1000");
    for (int slot = 1; slot <= 30; ++slot) {
      if (slot != 17) {
        EXPECT_EQ(BandGainTable[slot], 1.0f) << slot;
      }
    }
  });
}

}  // namespace
}  // namespace ui_test
