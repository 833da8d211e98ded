// Average blending on one-pixel levels: exposure alignment, weights, white balance, Color+,
// the shift by evHigh2 and the floor; and the pairing of rows with their images.
#include "engine/blend/averageBlending.h"
#include "tests/engine/engineFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace orx {
namespace {

using test::Levels;

// One panel row for merge: its pixel's three channels, its relative EV, one weight for every cell,
// and its inclusion, white-balance reference flag and per-channel offsets.
struct Row {
  float r, g, b;
  double relEv;
  double weight;
  bool included;
  bool reference;
  double offsets[3];
};

struct AverageFixture : ::testing::Test {
  AverageFixture() { scene.evHigh2 = 15.99609375f; }  // no shift
  // Merges one pixel of the given rows (listed darkest first, as the panel lists them).
  FloatRgb merge(const std::vector<Row>& rows, bool colorPlus = false) {
    AverageSettings panel;
    panel.colorPlus = colorPlus;
    // Sized before the loop so that the pointers stored in pyramids keep pointing at their levels;
    // growing images inside the loop could reallocate and leave those pointers dangling.
    std::vector<Levels<HalfRgb>> images(rows.size());
    SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const Row& r = rows[k];
      images[k] = test::wholeLevel<HalfRgb>(vigra::Diff2D(1, 1));
      test::at(images[k][0], 0, 0) = HalfRgb(half(r.r), half(r.g), half(r.b));
      ExposeRow row;
      // The row names its image by number, and the pyramid entry below carries the same number, so
      // each row is paired with its own level.
      row.image = int(k);
      row.included = r.included;
      row.relativeEv = r.relEv;
      row.wbReference = r.reference;
      for (int c = 0; c < 3; ++c) row.wbOffsets[c] = r.offsets[c];
      row.weights = test::constantWeights(r.weight);
      panel.rows.push_back(row);
      pyramids.push_back({int(k), &images[k]});
    }
    Levels<FloatRgb> out = test::wholeLevel<FloatRgb>(vigra::Diff2D(1, 1));
    blendAverage(panel, scene, pyramids, out);
    return test::at(out[0], 0, 0);
  }
  SceneState scene;
};

// Worked numbers for the first two cases: the second row's 3 lies 2 EV below the first row's, so
// it counts as 1, and equal weights give 1.5; an evHigh2 of 3.99609375 adds 12, which gives 13.5.
TEST_F(AverageFixture, MergedValues) {
  struct Case {
    const char* what;
    std::vector<Row> rows;
    float evHigh2;
    FloatRgb expected;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"two rows on the top row's exposure",
       {{2, 2, 2, 2, 1, true, false, {}}, {3, 3, 3, 0, 1, true, false, {}}},
       15.99609375f, FloatRgb(1.5f, 1.5f, 1.5f)},
      {"the same shifted by 15.99609375 - evHigh2",
       {{2, 2, 2, 2, 1, true, false, {}}, {3, 3, 3, 0, 1, true, false, {}}},
       3.99609375f, FloatRgb(13.5f, 13.5f, 13.5f)},
      {"one row: its values, no offsets",
       {{1, 2, 3, 4, 1, true, true, {1, 0, 1}}}, 15.99609375f, FloatRgb(1, 2, 3)},
      {"white balance of an included reference",
       {{2, 2, 2, 0, 1, true, true, {0.5, 0, -0.5}}, {2, 2, 2, 0, 1, true, false, {0.25, 0, 0}}},
       15.99609375f, FloatRgb(2.375f, 2, 1.75f)},
      {"a reference that is not included applies no offsets",
       {{2, 2, 2, 0, 1, false, true, {0.5, 0, -0.5}}, {2, 2, 2, 0, 1, true, false, {1, 0, 1}},
        {4, 4, 4, 0, 1, true, false, {1, 0, 1}}},
       15.99609375f, FloatRgb(3, 3, 3)},
      {"all weights 0: the top-most row with its offsets",
       {{1, 2, 3, 1, 0, true, true, {0.5, 0, 0}}, {7, 7, 7, 0, 0, true, false, {}}},
       15.99609375f, FloatRgb(1.5f, 2, 3)},
      {"no row included: zeros, unshifted",
       {{1, 2, 3, 0, 1, false, false, {}}}, 3.0f, FloatRgb(0, 0, 0)},
      {"floored at -15.99609375, NaN too, -15.99 kept",
       {{-17, nan, -15.99f, 0, 1, true, false, {}}}, 15.99609375f,
       FloatRgb(-15.99609375f, -15.99609375f, float(half(-15.99f)))},
      {"evHigh2 itself lands at the top",
       {{5, 5, 5, 0, 1, true, false, {}}}, 5.0f, FloatRgb(15.99609375f, 15.99609375f, 15.99609375f)},
  };
  // evHigh2 is set again before every merge, so no case depends on the value the one before it
  // left in the fixture.
  for (const Case& c : cases) {
    scene.evHigh2 = c.evHigh2;
    const FloatRgb out = merge(c.rows);
    for (int ch = 0; ch < 3; ++ch) EXPECT_FLOAT_EQ(out[ch], c.expected[ch]) << c.what << " " << ch;
  }
}

TEST_F(AverageFixture, ColorPlusTakesDifferencesFromTheBracketingRows) {
  // Listed darkest first; index 0 is the lowest row. Weights 1 (index 1) and 3 (index 0): t = 0.25.
  const std::vector<Row> rows = {{1.5f, 1, 0, 0, 1, true, false, {}},
                                 {3, 1, 2, 0, 3, true, false, {}}};
  const FloatRgb plain = merge(rows);
  const FloatRgb out = merge(rows, true);
  // Green is the plain merge; red and blue are that green plus the rows' channel-minus-green
  // differences, weighted 0.75 for index 1 (2 in red, 1 in blue) and 0.25 for index 0 (0.5, -1).
  EXPECT_EQ(out[1], plain[1]);
  EXPECT_FLOAT_EQ(out[0], 1.0f + 0.75f * 2.0f + 0.25f * 0.5f);
  EXPECT_FLOAT_EQ(out[2], 1.0f + 0.75f * 1.0f + 0.25f * -1.0f);
  // With a single row Color+ changes nothing.
  EXPECT_EQ(merge({rows[0]}, true)[0], 1.5f);
}

TEST_F(AverageFixture, RowsPairWithTheirOwnImageWhenOneIsHidden) {
  // Three rows; row 1 is hidden, so only images 0 and 2 have pyramids.
  AverageSettings panel;
  std::vector<Levels<HalfRgb>> images(3);
  SourcePyramids<PyramidPreviewImage<HalfRgb>> pyramids;
  const float values[3] = {1, 9, 5};
  for (int k = 0; k < 3; ++k) {
    images[std::size_t(k)] = test::wholeLevel<HalfRgb>(vigra::Diff2D(1, 1));
    test::at(images[std::size_t(k)][0], 0, 0) = HalfRgb(half(values[k]), half(values[k]), half(values[k]));
    ExposeRow row;
    row.image = k;
    row.weights = test::constantWeights(1.0);
    panel.rows.push_back(row);
    // The row that uses image 1 stays in panel.rows but has no pyramid, so image 2's pyramid sits
    // at position 1 and has to be found by its number.
    if (k != 1) pyramids.push_back({k, &images[std::size_t(k)]});
  }
  Levels<FloatRgb> out = test::wholeLevel<FloatRgb>(vigra::Diff2D(1, 1));
  blendAverage(panel, scene, pyramids, out);
  EXPECT_FLOAT_EQ(test::at(out[0], 0, 0)[1], 3.0f);  // images 0 and 2, not 0 and 9
}

TEST_F(AverageFixture, NoIncludedRowFillsBordersToo) {
  AverageSettings panel;
  ExposeRow row;
  row.included = false;
  panel.rows.push_back(row);
  Levels<FloatRgb> out;
  buildPreviewPyramid(out, 2, PreviewGeometry{vigra::Diff2D(30, 20), vigra::Diff2D(30, 20),
                                              vigra::Diff2D(5, 5), vigra::Diff2D(10, 10)}, false);
  // Starting every sample at 7 shows that blendAverage wrote each zero itself, in the window and
  // the borders alike, on every level.
  for (auto& level : out) test::fillLevel(level, [](int, int) { return FloatRgb(7, 7, 7); });
  // With no row included, no source pyramid is needed at all.
  blendAverage(panel, scene, SourcePyramids<PyramidPreviewImage<HalfRgb>>{}, out);
  for (auto& level : out)
    for (int y = 0; y < level.height(); ++y)
      for (int x = 0; x < level.width(); ++x) ASSERT_EQ(level(x, y), FloatRgb(0, 0, 0));
}

}  // namespace
}  // namespace orx
