/*
 * Builds the engine tests' shared inputs: EV weight tables, identity lookups, seeded random
 * pyramids and the settings of a multi-source render chain. randomPyramid starts from
 * randomSource's level. chainSettings combines evTable bells, mappingCurveTable and identityTable
 * into one RenderSettings whose tripod points into the caller's sources, so those must outlive the
 * settings.
 */
#include "tests/engine/engineFixture.h"

#include "engine/tonemap/mappingHistogram.h"
#include "pyramid/pyramidReduction.h"

#include <algorithm>
#include <random>

namespace orx::test {

std::shared_ptr<CellTable> evTable() {
  return std::make_shared<CellTable>(4095, -double(evLimit), double(evLimit));
}

std::shared_ptr<CellTable> constantWeights(double w) {
  auto h = evTable();
  std::fill(h->cells.begin(), h->cells.end(), w);
  return h;
}

std::shared_ptr<CellTable> identityTable(double lo, double hi) {
  auto h = std::make_shared<CellTable>(4097, lo, hi);
  // Bins 1 to 4097 get their own centres; cells 0 and 4098 are the under- and overflow, set on the
  // next two lines.
  for (int i = 1; i <= 4097; ++i) h->cells[std::size_t(i)] = h->centre(i);
  h->cells[0] = h->centre(1);
  h->cells[4098] = h->centre(4097);
  return h;
}

Levels<HalfRgb> randomSource(vigra::Diff2D size, unsigned seed) {
  Levels<HalfRgb> pyramid(1);
  // The last argument asks for the wrap margin, and fillLevel covers the bordered area too, so the
  // same size and seed reproduce every stored pixel.
  configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, true);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> value(-6.0f, 6.0f);
  fillLevel(pyramid[0], [&](int, int) {
    return HalfRgb(half(value(random)), half(value(random)), half(value(random)));
  });
  return pyramid;
}

Levels<HalfRgb> randomPyramid(vigra::Diff2D size, unsigned seed) {
  Levels<HalfRgb> finest = randomSource(size, seed);
  Levels<HalfRgb> pyramid(std::size_t(pyramidLevelCount(size)));
  // The sized constructor makes pyramidLevelCount(size) empty levels, so the full-resolution level
  // pushed here comes last; reducePyramid then fills the others from it.
  pyramid.push_back(std::move(finest[0]));
  configurePreviewPyramid(pyramid, size, size, vigra::Diff2D(0, 0), size, true);
  reducePyramid(pyramid, false);
  return pyramid;
}

RenderSettings chainSettings(const std::vector<Levels<HalfRgb>>& sources, int toneOperator,
                             const SceneState& scene) {
  RenderSettings s;
  s.scene = scene;
  for (std::size_t k = 0; k < sources.size(); ++k) {
    s.tripod.push_back({&sources[k], 0, 0});
    s.shownRows.push_back(int(k));
    ExposeRow row;
    row.image = int(k);
    // With three sources the rows get 4, 2 and 0 EV, so the last source sits at 0.
    row.relativeEv = 2.0 * double(sources.size() - 1 - k);
    auto weights = evTable();
    for (std::size_t i = 0; i < weights->cells.size(); ++i) {  // a bell over the EV axis
      // Each bell is centred 100 cells further up: d is 0 at cell 2048 + 100k, where the weight is
      // 1.01, and at d = ±316 it falls to about 0.51; the 0.01 floor keeps every cell positive.
      const double d = double(i) - 2048.0 - 100.0 * double(k);
      weights->cells[i] = 0.01 + 1.0 / (1.0 + d * d / 1e5);
    }
    row.weights = weights;
    s.average.rows.push_back(row);
  }
  s.toneOperator = toneOperator;
  s.mapping.tables.mappedMin = -8.0;
  s.mapping.tables.mappedMax = 2.0;
  const SceneState& state = scene;
  // For evHigh2 0 and evLow2 -8, S is 8: the curve table gets 8 and -2.4, and the tone lookup
  // spans [-8, 0].
  const double S = double(state.evHigh2) - double(state.evLow2);
  s.mapping.tables.mappingCurveTable = mappingCurveTable(S, -0.3 * S);
  s.mapping.toneLut = identityTable(-S, 0.0);
  s.whiteBalance = {0.25, -0.5};
  return s;
}

}  // namespace orx::test
