// The blending settings of a stored project from its records alone, at their edges: no
// images, one image, a record without members (the values a fresh panel shows), values the
// panels refuse or bound. The equality with the real panels is shown in the application
// tests (tests/app/storedBlendingTest.cpp).
#include "engine/blend/blendingFromRecord.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An image whose channels hold a bell of values around `centre` EV, channel c 0.25 EV
// above the previous one, on the standard EV axis.
orx::BlendingImage bellImage(const std::string& path, double centre, float lightValue = FLT_MAX) {
  orx::BlendingImage image;
  image.path = path;
  image.lightValue = lightValue;
  for (int c = 0; c < 3; ++c) {
    const double mid = centre + 0.25 * c;
    orx::EvCounts& counts = image.counts[c];
    image.cellRule[c] = orx::evCellLookup();
    for (int k = -400; k <= 400; ++k) {
      const double ev = mid + k / 128.0;
      counts.cells[std::size_t(image.cellRule[c].cell(ev))] += 1000.0 * std::exp(-k * k / 20000.0);
    }
    image.minimum[c] = float(mid - 400 / 128.0);
    image.maximum[c] = float(mid + 400 / 128.0);
  }
  return image;
}

orx::BlendingInputs jpegInputs() {
  orx::BlendingInputs inputs;
  inputs.minResponse = std::log2(0.01);
  inputs.maxResponse = std::log2(0.9);
  inputs.integerInput = true;
  return inputs;
}

double weightAt(const orx::CellTable& table, double ev) { return table.cells[std::size_t(table.cellOf(ev))]; }

TEST(BlendingFromRecord, WithoutImagesThePanelsAreEmptyAndKeepTheirSettings) {
  orx::ExposerRecord record;
  record.active = "Creative";
  orx::SeparationRecord& s = record.separation.emplace();
  s.transitionRange = 0.75;
  const orx::BlendingChoice choice = orx::blendingFromRecord(record, nullptr, {}, jpegInputs());
  EXPECT_EQ(choice.blendMode, orx::blendCreativeMode);
  EXPECT_TRUE(choice.shownRows.empty());
  EXPECT_TRUE(choice.average.rows.empty());
  EXPECT_TRUE(choice.separation.rows.empty());
  EXPECT_TRUE(choice.creative.rows.empty());
  EXPECT_EQ(choice.separation.transitionRange, 0.75);
  EXPECT_TRUE(choice.separation.autoExposure);
  EXPECT_EQ(choice.minimumPreviewLevels, orx::pyramidFromReference);
  // The Creative curves' tables over their fresh ranges: intensity 0 .. 1, the others 0 .. 3.
  ASSERT_TRUE(choice.creative.intensityWeights && choice.creative.saturationWeights);
  EXPECT_EQ(choice.creative.intensityWeights->lower, 0.0);
  EXPECT_EQ(choice.creative.intensityWeights->upper, 1.0);
  EXPECT_EQ(choice.creative.saturationWeights->upper, 3.0);
  EXPECT_EQ(choice.creative.saturationWeights->bins(), 3 * 128 + 1);
  for (double w : choice.creative.contrastWeights->cells) EXPECT_EQ(w, 1.0);
}

TEST(BlendingFromRecord, ARecordWithoutMembersGivesAFreshPanelsValues) {
  const std::vector<orx::BlendingImage> images = {bellImage("b", 2.0), bellImage("a", -1.0),
                                                  bellImage("c", 5.0)};
  const orx::BlendingChoice choice =
      orx::blendingFromRecord(orx::ExposerRecord{}, nullptr, images, jpegInputs());
  EXPECT_EQ(choice.blendMode, orx::blendAverageMode);
  EXPECT_EQ(choice.minimumPreviewLevels, orx::pyramidOneLevel);
  EXPECT_EQ(choice.shownRows, (std::vector<int>{1, 0, 2}));  // darkest first
  EXPECT_EQ(choice.whiteBalance.red, 0.0);
  EXPECT_EQ(choice.whiteBalance.blue, 0.0);
  ASSERT_EQ(choice.average.rows.size(), 3u);
  EXPECT_FALSE(choice.average.colorPlus);
  // "Triangle 2": the darkest row rises, the brightest falls, the middle one peaks low.
  const orx::CellTable& darkest = *choice.average.rows[0].weights;
  const orx::CellTable& brightest = *choice.average.rows[2].weights;
  const double lo = float(jpegInputs().minResponse), hi = float(jpegInputs().maxResponse);
  EXPECT_LT(weightAt(darkest, lo + 0.1), weightAt(darkest, hi - 0.1));
  EXPECT_GT(weightAt(brightest, lo + 0.1), weightAt(brightest, hi - 0.1));
  for (const orx::ExposeRow& row : choice.average.rows) {
    EXPECT_TRUE(row.included);
    EXPECT_FALSE(row.wbReference);
    for (double w : row.weights->cells) EXPECT_GE(w, 0.01);
  }
  // Auto exposure: the first row stands at its green maximum less the margin; the
  // brighter images lie lower, by about their distance.
  EXPECT_DOUBLE_EQ(choice.average.rows[0].relativeEv, images[1].maximum[1] - 0.1);
  EXPECT_NEAR(choice.average.rows[0].relativeEv - choice.average.rows[1].relativeEv, 3.0, 0.05);
  EXPECT_NEAR(choice.average.rows[0].relativeEv - choice.average.rows[2].relativeEv, 6.0, 0.05);
  const orx::SeparationSettings& s = choice.separation;
  EXPECT_TRUE(s.autoExposure);
  EXPECT_EQ(s.transitionRange, orx::panelDefaults::transitionRange);
  EXPECT_EQ(s.anchorOpacity, orx::panelDefaults::anchorOpacity);
  EXPECT_EQ(s.noiseSuppression, orx::panelDefaults::noiseSuppression);
  EXPECT_EQ(s.maxResponse, float(jpegInputs().maxResponse));
  for (const orx::SeparationRow& row : s.rows) {
    EXPECT_FALSE(row.anchor);
    for (int c = 0; c < 3; ++c) ASSERT_TRUE(row.matching[c]);
  }
}

TEST(BlendingFromRecord, OneImageTakesTheConstantCurveAndNoAnchor) {
  orx::ExposerRecord record;
  record.active = "Separation";
  orx::SeparationRecord& s = record.separation.emplace();
  s.exposure = "Exif";
  s.layers.emplace();
  orx::BlendingLayerRecord& layer = s.layers->emplace_back().emplace();
  layer.anchor = true;
  orx::BlendingInputs inputs = jpegInputs();
  inputs.separationExif = true;
  const std::vector<orx::BlendingImage> one = {bellImage("only", 0.0)};  // no light value
  const orx::BlendingChoice choice = orx::blendingFromRecord(record, nullptr, one, inputs);
  EXPECT_EQ(choice.shownRows, std::vector<int>{0});
  ASSERT_EQ(choice.average.rows.size(), 1u);
  for (double w : choice.average.rows[0].weights->cells) EXPECT_EQ(w, 1.0);
  // Exif needs a light value on every image; without one the panel stays on Auto, where
  // no row is an anchor.
  EXPECT_TRUE(choice.separation.autoExposure);
  ASSERT_EQ(choice.separation.rows.size(), 1u);
  EXPECT_FALSE(choice.separation.rows[0].anchor);
  EXPECT_EQ(choice.minimumPreviewLevels, orx::pyramidOneLevel);
}

// The panels' own rules on stored values: sliders bound a value and refuse one that is not
// finite, Exif Separation keeps one anchor, a curve whose x goes back is refused, a limit
// stays below its row's maximum, and the layers pair by path.
TEST(BlendingFromRecord, StoredValuesFollowThePanelsRules) {
  const std::vector<orx::BlendingImage> images = {bellImage("/p/dark", 0.0, 8.0f),
                                                  bellImage("/p/bright", 2.0, 6.0f)};
  orx::ExposerRecord record;
  record.active = "Separation";
  orx::SeparationRecord& s = record.separation.emplace();
  s.exposure = "Exif";
  s.anchorOpacity = 9.0;
  s.transitionRange = NAN;
  s.noiseSuppression = 2.6;
  s.layers.emplace();
  for (const char* path : {"/p/bright", "/p/dark"}) {
    orx::BlendingLayerRecord& layer = s.layers->emplace_back().emplace();
    layer.path = path;
    layer.anchor = true;
    layer.hasLimits = true;
    layer.limits[1] = 40.0;
  }
  orx::AverageRecord& a = record.average.emplace();
  a.layers.emplace();
  orx::BlendingLayerRecord& refused = a.layers->emplace_back().emplace();
  refused.path = "/p/dark";
  refused.weightingCurve = std::vector<double>{0, 0, 0.5, 1, 0.4, 0.5, 1, 0};
  orx::WhiteBalanceRecord balance{0.5, std::nullopt};
  orx::BlendingInputs inputs = jpegInputs();
  inputs.separationExif = true;
  const orx::BlendingChoice choice = orx::blendingFromRecord(record, &balance, images, inputs);

  const orx::SeparationSettings& sep = choice.separation;
  EXPECT_FALSE(sep.autoExposure);
  EXPECT_EQ(sep.anchorOpacity, 6.0);
  EXPECT_EQ(sep.transitionRange, orx::panelDefaults::transitionRange);
  EXPECT_EQ(sep.noiseSuppression, 3.0);
  ASSERT_EQ(sep.rows.size(), 2u);
  // Both layers ask for the anchor; the rows read them in list order and the last one, the
  // bright row, keeps it.
  EXPECT_FALSE(sep.rows[0].anchor);
  EXPECT_TRUE(sep.rows[1].anchor);
  EXPECT_EQ(choice.minimumPreviewLevels, orx::pyramidFromReference);
  for (const orx::SeparationRow& row : sep.rows) {
    EXPECT_LT(row.limits[1], 40.0);
    for (int c = 0; c < 3; ++c) EXPECT_FALSE(row.matching[c]);  // Exif has no matching
  }
  // Exif: the rows lie apart by their light values.
  EXPECT_DOUBLE_EQ(sep.rows[0].relativeEv - sep.rows[1].relativeEv, 2.0);

  // The refused curve leaves the dark row's preset: "Triangle 2" rising.
  const orx::CellTable& dark = *choice.average.rows[0].weights;
  EXPECT_LT(weightAt(dark, float(inputs.minResponse) + 0.1),
            weightAt(dark, float(inputs.maxResponse) - 0.1));
  EXPECT_EQ(choice.whiteBalance.red, 0.5);
  EXPECT_EQ(choice.whiteBalance.blue, 0.0);
}

}  // namespace
