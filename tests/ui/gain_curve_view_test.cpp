// The gain curves of a block size as the user sees them, through the real
// window layer: the latency labels of a small window of our own, and the
// memory-error box of a failed curve allocation (recorded by the message-box
// observer).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dsp/gain_curve.h"
#include "platform/kernel/fault_injection.h"
#include "platform/window/application.h"
#include "platform/window/resource_registry.h"
#include "platform/window/test_observers.h"
#include "platform/window/window.h"
#include "test_gain_tables.h"
#include "ui/gain_curve_view.h"
#include "ui/main_window.h"

namespace {

constexpr int kTemplateId = 9001;

const platform::DialogControl kControls[] = {
    {WC_STATICA, "", 1029, 10, 10, 60, 10, SS_LEFT, 0},
    {WC_STATICA, "", 1037, 10, 24, 60, 10, SS_LEFT, 0},
};
const platform::DialogTemplate kTemplate = {
    WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 0, 100, 40, nullptr, nullptr, "Labels",
    8, "MS Sans Serif", 400, 0, 0, kControls, 2};

class LabelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateDialogParamA(nullptr, MAKEINTRESOURCE(kTemplateId), nullptr, nullptr, 0);
    ASSERT_NE(nullptr, window_);
    MainWindow = window_;
  }
  void TearDown() override {
    platform::SetMessageBoxObserver({});
    MainWindow = nullptr;
    if (window_ != nullptr) DestroyWindow(window_);
  }
  std::string Label(int id) {
    char text[64] = {};
    GetDlgItemTextA(window_, id, text, sizeof text);
    return text;
  }
  TestGainTables tables_;
  HWND window_ = nullptr;
};

}  // namespace

TEST_F(LabelWindowTest, LatencyLabelsForEverySize) {
  struct Case {
    int blockSamples;
    const char* latency;
    const char* total;
  };
  const Case cases[] = {{2048, "0.0232", "0.0116"},   {4096, "0.0464", "0.0232"},
                        {8192, "0.0929", "0.0464"},   {16384, "0.1858", "0.0929"},
                        {32768, "0.3715", "0.1858"},  {65536, "0.7430", "0.3715"},
                        {131072, "1.4861", "0.7430"}, {262144, "2.9722", "1.4861"},
                        {524288, "5.9443", "2.9722"}};
  for (const Case& c : cases) {
    RebuildGainCurves(c.blockSamples);
    EXPECT_EQ(c.latency, Label(1029)) << c.blockSamples;
    EXPECT_EQ(c.total, Label(1037)) << c.blockSamples;
  }
}

TEST_F(LabelWindowTest, CurveAllocationFailureShowsMemoryErrorAndLeavesNoCurves) {
  std::vector<platform::MessageBoxRecord> boxes;
  platform::SetMessageBoxObserver([&](const platform::MessageBoxRecord& r) {
    boxes.push_back(r);
    return IDOK;
  });
  RebuildGainCurves(16384);
  ASSERT_NE(nullptr, LeftGainCurve);
  ASSERT_TRUE(boxes.empty());

  platform::FailNextAllocations(platform::FaultPoint::Heap, 1);
  RebuildGainCurves(32768);
  EXPECT_EQ(nullptr, LeftGainCurve);
  EXPECT_EQ(nullptr, RightGainCurve);
  EXPECT_EQ(0, GainCurveEntries());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Marnivo: Memory Error", boxes[0].caption);
  EXPECT_EQ(MB_ICONWARNING, boxes[0].style);
  EXPECT_EQ(nullptr, boxes[0].owner);
  EXPECT_FALSE(boxes[0].text.empty());
  // The figures of the new size are shown even so, and a slider move copes.
  EXPECT_EQ("0.3715", Label(1029));
  BandGainTable[17] = 2.0f;
  UpdateGainCurve();
  EXPECT_EQ(nullptr, LeftGainCurve);

  // The next build with memory brings the curves back.
  RebuildGainCurves(16384);
  ASSERT_NE(nullptr, LeftGainCurve);
  EXPECT_EQ(8192, GainCurveEntries());
  EXPECT_EQ(2.0f, LeftGainCurve[187].load());
  EXPECT_EQ(1u, boxes.size());
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery runs this binary without the tests' environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  platform::InitApplication(argc, argv);
  platform::RegisterDialogTemplate(kTemplateId, &kTemplate);
  const int result = RUN_ALL_TESTS();
  platform::ShutdownApplication();
  return result;
}
