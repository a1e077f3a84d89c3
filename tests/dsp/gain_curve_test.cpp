#include "dsp/gain_curve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dsp/latency_text.h"
#include "test_gain_tables.h"

namespace {

class GainCurveTest : public ::testing::Test {
 protected:
  TestGainTables tables_;
  static std::vector<float> Curve(const SharedFloat* curve) {
    std::vector<float> v(GainCurveEntries());
    for (size_t e = 0; e < v.size(); ++e) v[e] = curve[e];
    return v;
  }
};

struct SizeCase {
  int blockSamples;
  int boundaries[17];
  const char* latency;
  const char* totalLatency;
};

const SizeCase kSizes[] = {
    {2048, {2, 2, 2, 3, 4, 5, 7, 11, 16, 25, 39, 59, 94, 148, 233, 372, 1024}, "0.0232", "0.0116"},
    {4096, {2, 3, 3, 4, 6, 9, 13, 20, 31, 48, 76, 117, 187, 294, 465, 744, 2048}, "0.0464", "0.0232"},
    {8192, {2, 4, 5, 7, 11, 16, 25, 39, 60, 94, 150, 234, 373, 586, 930, 1487, 4096}, "0.0929", "0.0464"},
    {16384, {2, 6, 9, 13, 20, 31, 48, 76, 119, 187, 299, 466, 744, 1172, 1859, 2973, 8192}, "0.1858", "0.0929"},
    {32768, {2, 11, 16, 25, 39, 61, 94, 150, 236, 373, 596, 930, 1487, 2342, 3716, 5945, 16384}, "0.3715", "0.1858"},
    {65536, {2, 20, 31, 48, 76, 120, 187, 299, 470, 744, 1190, 1859, 2973, 4682, 7431, 11889, 32768}, "0.7430", "0.3715"},
    {131072, {2, 39, 61, 95, 150, 239, 373, 596, 938, 1488, 2379, 3717, 5946, 9364, 14862, 23778, 65536}, "1.4861", "0.7430"},
    {262144, {2, 76, 120, 189, 299, 477, 745, 1190, 1874, 2974, 4757, 7432, 11890, 18726, 29723, 47555, 131072}, "2.9722", "1.4861"},
    {524288, {2, 150, 239, 376, 596, 953, 1488, 2379, 3746, 5946, 9512, 14862, 23779, 37450, 59444, 95110, 262144}, "5.9443", "2.9722"},
};

}  // namespace

TEST_F(GainCurveTest, BoundariesAndUnityCurvesForEverySize) {
  for (const SizeCase& c : kSizes) {
    BuildGainCurve(c.blockSamples);
    for (int j = 0; j < 17; ++j)
      EXPECT_EQ(c.boundaries[j], BinBoundaryTable[j]) << c.blockSamples << " entry " << j;
    ASSERT_EQ(c.blockSamples / 2, GainCurveEntries());
    for (int e = 2; e < c.blockSamples / 2; ++e) {
      ASSERT_EQ(1.0f, LeftGainCurve[e].load()) << c.blockSamples << " " << e;
      ASSERT_EQ(1.0f, RightGainCurve[e].load()) << c.blockSamples << " " << e;
    }
  }
}

TEST(LatencyText, EverySize) {
  for (const SizeCase& c : kSizes) {
    char text[32];
    FormatLatency(text, sizeof text, c.blockSamples, 0.5);
    EXPECT_STREQ(c.latency, text) << c.blockSamples;
    FormatLatency(text, sizeof text, c.blockSamples, 0.25);
    EXPECT_STREQ(c.totalLatency, text) << c.blockSamples;
  }
}

TEST_F(GainCurveTest, LeftBand9At1000Hz) {
  BandGainTable[17] = 2.0f;
  BuildGainCurve(16384);
  const std::vector<float> left = Curve(LeftGainCurve);
  const std::vector<float> right = Curve(RightGainCurve);
  for (int e = 2; e <= 119; ++e) EXPECT_EQ(1.0f, left[e]) << e;
  struct Point {
    int entry;
    float value;
  };
  for (Point p : {Point{120, 1.0147059f}, Point{153, 1.5f}, Point{187, 2.0f}, Point{243, 1.5f},
                  Point{298, 1.0089285f}, Point{299, 1.0f}})
    EXPECT_FLOAT_EQ(p.value, left[p.entry]) << p.entry;
  for (int e = 120; e < 187; ++e) EXPECT_LT(left[e], left[e + 1]) << e;
  for (int e = 187; e < 299; ++e) EXPECT_GT(left[e], left[e + 1]) << e;
  for (int e = 299; e < 8192; ++e) EXPECT_EQ(1.0f, left[e]) << e;
  for (int e = 2; e < 8192; ++e) ASSERT_EQ(1.0f, right[e]) << e;
}

TEST_F(GainCurveTest, LeftBand15At16000Hz) {
  BandGainTable[29] = 2.0f;
  BuildGainCurve(16384);
  const std::vector<float> left = Curve(LeftGainCurve);
  EXPECT_EQ(2.0f, left[2973]);
  EXPECT_FLOAT_EQ(1.0001916f, left[8191]);
  for (int e = 2973; e < 8191; ++e) ASSERT_GT(left[e], left[e + 1]) << e;
  EXPECT_EQ(1.0f, left[1859]);
}

// At 2048 samples entries 0, 1 and 2 of the boundaries are all 2: segments 0
// and 1 write nothing, entry 2 takes band 2 and entry 3 band 3.
TEST_F(GainCurveTest, EmptySegmentsAt2048) {
  BandGainTable[0] = 1.0f;
  BandGainTable[1] = 7.0f;  // left band 1 (25 Hz): no influence at this size
  BandGainTable[3] = 2.0f;  // left band 2
  BandGainTable[5] = 3.0f;  // left band 3
  BandGainTable[4] = 0.5f;  // right band 2
  BandGainTable[6] = 0.25f; // right band 3
  BuildGainCurve(2048);
  EXPECT_EQ(2.0f, LeftGainCurve[2].load());
  EXPECT_EQ(3.0f, LeftGainCurve[3].load());
  EXPECT_EQ(0.5f, RightGainCurve[2].load());
  EXPECT_EQ(0.25f, RightGainCurve[3].load());
  BandGainTable[1] = 1.0f;
  UpdateGainCurve();
  EXPECT_EQ(2.0f, LeftGainCurve[2].load());
  EXPECT_EQ(3.0f, LeftGainCurve[3].load());
}

TEST_F(GainCurveTest, ChannelsAreIndependent) {
  BuildGainCurve(16384);
  for (int slot = 1; slot <= 30; ++slot) {
    const bool leftSlot = slot % 2 == 1;
    const std::vector<float> leftBefore = Curve(LeftGainCurve);
    const std::vector<float> rightBefore = Curve(RightGainCurve);
    BandGainTable[slot] = 0.31f + 0.05f * slot;  // never 1.0
    UpdateGainCurve();
    if (leftSlot) {
      EXPECT_EQ(rightBefore, Curve(RightGainCurve)) << "slot " << slot;
      EXPECT_NE(leftBefore, Curve(LeftGainCurve)) << "slot " << slot;
    } else {
      EXPECT_EQ(leftBefore, Curve(LeftGainCurve)) << "slot " << slot;
      EXPECT_NE(rightBefore, Curve(RightGainCurve)) << "slot " << slot;
    }
  }
}

// Entries 2..n-1 are written exactly once per call and 0, 1 never.
TEST_F(GainCurveTest, WritesEveryEntryFromTwoAndNothingBelow) {
  for (const SizeCase& c : kSizes) {
    BuildGainCurve(c.blockSamples);
    const int n = c.blockSamples / 2;
    LeftGainCurve[0] = -1.0f;
    LeftGainCurve[1] = -1.0f;
    for (int e = 2; e < n; ++e) LeftGainCurve[e] = -5.0f;
    for (int b = 1; b <= 15; ++b) BandGainTable[2 * b - 1] = 0.5f + 0.1f * b;
    UpdateGainCurve();
    EXPECT_EQ(-1.0f, LeftGainCurve[0].load());
    EXPECT_EQ(-1.0f, LeftGainCurve[1].load());
    for (int e = 2; e < n; ++e) ASSERT_GT(LeftGainCurve[e].load(), 0.0f) << c.blockSamples << " " << e;
    for (int b = 1; b <= 15; ++b) BandGainTable[2 * b - 1] = 1.0f;
  }
}
