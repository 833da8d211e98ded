/*
 * Checks the exposure estimation functions on rows built from synthetic EV histograms: Exif
 * estimation from light values and red balance, histogram-based Auto estimation with its
 * separation limits, channel offsets, matching curves, white-balance offsets and the green
 * exposure span. Each test fills a RowSet, passes its rows to one or two estimation calls and
 * reads ev, limit, channelMaximum and the offsets back from the owned rows.
 */
#include "modules/exposureEstimation.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "tests/modules/exposureFixture.h"

using orxtest::PlainExposureRow;
using orxtest::RowSet;

namespace {

// Every estimate below is expected to end this far under the top of its row's image.
constexpr double margin = 0.1;
// One 1/128 EV step; histogram-based shifts are only checked to within a few of these.
constexpr double bin = 1.0 / 128;
const double noShift[3] = {0, 0, 0};

TEST(ExifEstimation, FollowsLightValuesAndBalances) {
  struct Case {
    float redBalance1;
    double red1, green1, blue1;  // row 1 relative to row 0
  } cases[] = {
      {1.0f, -2, -2, -2},
      {2.0f, -3, -2, -2},   // twice the red gain: one EV less red exposure
      {0.0f, -2, -2, -2},   // not a balance: counts as 1
      {-4.0f, -2, -2, -2},
  };
  for (const Case& k : cases) {
    RowSet set;
    const float lightValues[] = {12, 10, 8};
    for (float lv : lightValues) {
      PlainExposureRow& row = set.add();
      orxtest::fillScene(row.image, -10, -1, noShift);
      row.image.lightValue = lv;
    }
    // Only the middle row gets a red balance, so rows 0 and 2 show the plain light-value steps.
    set.owned[1]->image.redBalance = k.redBalance1;
    orx::estimateExposureExif(set.rows, nullptr, margin);
    const PlainExposureRow& r0 = *set.owned[0];
    const PlainExposureRow& r1 = *set.owned[1];
    // Row 0 is pinned to its image maximum -1 less the margin in every channel.
    for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(r0.ev[c], -1 - margin);
    // Light value 12 to 10 gives -2 EV; a red balance of 2 takes one more EV off red alone, giving
    // -3, while 0 and -4 leave red at -2 like green and blue.
    EXPECT_NEAR(r1.ev[0] - r0.ev[0], k.red1, 1e-6) << k.redBalance1;
    EXPECT_NEAR(r1.ev[1] - r0.ev[1], k.green1, 1e-6);
    EXPECT_NEAR(r1.ev[2] - r0.ev[2], k.blue1, 1e-6);
    EXPECT_NEAR(set.owned[2]->ev[1] - r0.ev[1], -4, 1e-6);
    // The top moves with the exposure, and the slider stays at or below it.
    EXPECT_NEAR(r1.channelMaximum[1], -1 - margin - 2, 1e-6);
    for (const auto& row : set.owned)
      for (int c = 0; c < 3; ++c) EXPECT_LE(row->limit[c], row->channelMaximum[c]);
  }
}

TEST(ExifEstimation, OfferedOnlyWithEveryLightValueKnown) {
  RowSet set;
  set.add().image.lightValue = 12;
  EXPECT_TRUE(orx::hasLightValues(set.rows));
  // A row left at its default light value counts as unknown, which makes the whole set unfit for
  // Exif.
  set.add();  // unknown
  EXPECT_FALSE(orx::hasLightValues(set.rows));
}

TEST(AutoEstimation, ShiftedHistogramsGiveTheirShift) {
  struct Case {
    const char* name;
    double shift[3];  // of the second image against the first, per channel
  } cases[] = {
      {"same shift", {2, 2, 2}},
      {"per channel", {1, 2, 3}},
  };
  for (const Case& k : cases) {
    RowSet set;
    PlainExposureRow& dark = set.add();
    PlainExposureRow& bright = set.add();
    orxtest::fillScene(dark.image, -12, -3, noShift);
    orxtest::fillScene(bright.image, -12, -3, k.shift);
    orx::estimateExposureAuto(set.rows, nullptr, margin);
    orx::computeChannelOffsets(set.rows);
    for (int c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(dark.ev[c], -3 - margin) << k.name;
      // The brighter image must come out lower by its own shift in each channel, e.g. {1, 2, 3}
      // gives -1, -2, -3.
      EXPECT_NEAR(bright.ev[c] - dark.ev[c], -k.shift[c], bin) << k.name << " channel " << c;
      // Offsets are taken against green: for {1, 2, 3} the bright row gets -1, 0, 1.
      EXPECT_NEAR(bright.channelOffset[c], k.shift[c] - k.shift[1], 2 * bin) << k.name;
      EXPECT_DOUBLE_EQ(dark.channelOffset[c], 0);
      EXPECT_LE(bright.limit[c], bright.channelMaximum[c]);
    }
  }
}

TEST(AutoEstimation, OneRowSitsBelowItsMaximum) {
  RowSet set;
  PlainExposureRow& row = set.add();
  const double shift[3] = {0.5, 0, -0.25};
  orxtest::fillScene(row.image, -9, -2, shift);
  row.channelMaximum[1] = 4;
  row.limit[1] = 3;  // one EV below its old top
  orx::estimateExposureAuto(set.rows, nullptr, margin);
  // With one row, each channel lands at its shifted maximum less the margin: red -2 + 0.5 - 0.1 =
  // -1.6.
  for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(row.ev[c], -2 + shift[c] - margin);
  // The one-EV gap between the old top 4 and slider 3 is kept under the new top: -2 - 0.1 - 1 =
  // -3.1.
  EXPECT_DOUBLE_EQ(row.limit[1], -2 - margin - 1);
}

// A row before the reference with fewer pixels than the reference count walks its slider
// up through empty cells; the walk stops at the last cell.
TEST(AutoEstimation, UpwardWalkEndsAtTheLastCell) {
  RowSet set;
  PlainExposureRow& sparse = set.add();
  PlainExposureRow& reference = set.add();
  orxtest::fillScene(sparse.image, -12, -3, noShift);
  orxtest::fillScene(reference.image, -12, -3, noShift);
  reference.image.histograms[1].Scale(10);
  orx::estimateExposureAuto(set.rows, &reference, margin);
  const Orx_Histogram& h = sparse.image.histograms[1];
  EXPECT_TRUE(std::isfinite(sparse.ev[1]));
  EXPECT_LE(sparse.limit[1], sparse.channelMaximum[1]);
  EXPECT_LE(h.FindBin(sparse.limit[1]), h.GetNcells() - 1);
}

// Each row is matched onto the series on the first row's scale: a row 2 EV brighter than
// the first needs its values moved 2 EV down.
TEST(MatchingCurves, ThreeRowSeriesMapsOntoTheFirstRow) {
  RowSet set;
  for (int i = 0; i < 3; ++i) {
    // Row i is moved up 2i EV, so the bump's middle at -8 lands at -8 + 2i.
    const double shift[3] = {2.0 * i, 2.0 * i, 2.0 * i};
    orxtest::fillScene(set.add().image, -12, -4, shift);
  }
  orx::estimateExposureAuto(set.rows, nullptr, margin);
  orx::buildMatchingCurves(set.rows);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) {
      const Orx_Histogram& curve = set.owned[size_t(i)]->matchingCurve[c];
      EXPECT_EQ(curve.GetNcells(), Orx_Histogram::evCells);
      const int middle = set.owned[size_t(i)]->image.histograms[c].FindBin(-8 + 2.0 * i);
      // At that middle cell the curve carries the row back onto row 0's scale: 0, -2 and -4 for
      // rows 0 to 2.
      EXPECT_NEAR(curve.GetBinContent(middle), -2.0 * i, 4 * bin) << "row " << i << " channel " << c;
    }
}

TEST(MatchingCurves, OneRowKeepsItsCurve) {
  RowSet set;
  PlainExposureRow& row = set.add();
  orxtest::fillScene(row.image, -12, -4, noShift);
  // A single row has nothing to match against, so this marked cell must survive.
  row.matchingCurve[1].SetBinContent(100, 7);
  orx::buildMatchingCurves(set.rows);
  EXPECT_EQ(row.matchingCurve[1].GetBinContent(100), 7);
}

TEST(WhiteBalance, OffsetsAgainstTheReferenceRow) {
  RowSet set;
  const double evs[3][3] = {{-1, 0, 1}, {-3, -2, -1.5}, {-4, -4, -4}};
  for (const auto& ev : evs) {
    PlainExposureRow& row = set.add();
    std::copy(ev, ev + 3, row.ev);
    std::fill(row.whiteBalanceOffset, row.whiteBalanceOffset + 3, 9.0);
  }
  // No row is the reference yet, so every offset of 9 is cleared to zero.
  orx::matchWhiteBalance(set.rows);
  for (const auto& row : set.owned)
    for (double offset : row->whiteBalanceOffset) EXPECT_EQ(offset, 0);

  set.owned[1]->reference = true;
  orx::matchWhiteBalance(set.rows);
  for (double offset : set.owned[1]->whiteBalanceOffset) EXPECT_EQ(offset, 0);
  // Each offset is the row's channel-minus-green less the reference's: row 0 red -1 - 0 = -1
  // against -3 - (-2) = -1 gives 0, blue 1 against 0.5 gives 0.5.
  EXPECT_DOUBLE_EQ(set.owned[0]->whiteBalanceOffset[0], -1 - (-1));
  EXPECT_DOUBLE_EQ(set.owned[0]->whiteBalanceOffset[2], 1 - 0.5);
  EXPECT_DOUBLE_EQ(set.owned[2]->whiteBalanceOffset[0], 0 - (-1));
  EXPECT_DOUBLE_EQ(set.owned[2]->whiteBalanceOffset[2], 0 - 0.5);
}

TEST(ExposureSpan, GreenRangeOfTheRows) {
  RowSet set;
  float high = 1, low = 1, span = 1;
  EXPECT_EQ(orx::exposureSpan(set.rows, high, low, span), 0.0f);
  EXPECT_EQ(high, 0.0f);
  for (double ev : {-2.5, 1.0, -7.0}) set.add().ev[1] = ev;
  // Green EVs -2.5, 1 and -7 give high 1, low -7 and span 1 - (-7) = 8.
  EXPECT_FLOAT_EQ(orx::exposureSpan(set.rows, high, low, span), 8.0f);
  EXPECT_FLOAT_EQ(high, 1.0f);
  EXPECT_FLOAT_EQ(low, -7.0f);
}

}  // namespace
