/*
 * Gives the fake panels their longer methods and sets up the Navigator fixture. SetUp builds a
 * navigatorUI on the three fakes and swaps the session's region and tile passes for lambdas. Each
 * lambda runs `onPass` first and then appends a `Pass` to `recorded` under `recordLock`, since
 * passes run on the rendering thread. The tile lambda can also plant `probeValue` in a probe's
 * set. The test thread then drains that list with takePasses and sorts it with the static helpers.
 */
#include "tests/views/navigatorFixture.h"

#include "engine/render/levelAreas.h"
#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Progress.h"
#include "views/Preview.h"

// Copies the test's `published` range and extreme-pixel positions into the scene, so a test
// chooses what the exposer reports.
void FakeExposer::publishValueRange(orx::SceneState& state) {
  state.evLow2 = published.low;
  state.evHigh2 = published.high;
  state.darkestPixel = published.darkest;
  state.brightestPixel = published.brightest;
}

// Ignores its inputs and builds one fixed CellTable that serves as both curve and histogram, plus
// a second one as the tone lookup. Both are stored in `mapping`, so later mappingSettings calls
// return them.
orx::MappingTables FakeCompressor::updateMappingHistogram(orx::ToneMappingOperator,
                                                          const orx::SceneState&,
                                                          const orx::PyramidPreviewImage<float>&) {
  orx::MappingTables tables;
  tables.mappingCurveTable = std::make_shared<const orx::CellTable>(16, -8.0, 0.0);
  tables.mappingHistogram = tables.mappingCurveTable;
  mapping.tables = tables;
  mapping.toneLut = std::make_shared<const orx::CellTable>(16, -8.0, 0.0);
  return tables;
}

// Keeps only what is given: absent tables or a null lookup leave the earlier ones in place.
void FakeCompressor::keepToneMapping(orx::ToneMappingOperator,
                                     const std::optional<orx::MappingTables>& tables,
                                     std::shared_ptr<const orx::CellTable> toneLut) {
  if (tables) mapping.tables = *tables;
  if (toneLut) mapping.toneLut = std::move(toneLut);
}

namespace navtest {

// Four digits in the order alignment view, HDR creation, tone mapping, post-processing; with only
// HDR creation and tone mapping set this gives "0110".
std::string text(orx::PreviewStageFlags f) {
  return std::string() + char('0' + f.alignmentView) + char('0' + f.hdrCreation) +
         char('0' + f.toneMapping) + char('0' + f.postProcessing);
}

void NavigatorTest::SetUp() {
  xvfb::initToolkit();
  window = std::make_unique<navigatorUI>(600, 420, "Navigator");
  window->attachModules(&aligner, &exposer, &compressor);
  window->signal_changed.connect([this] { ++changes; });
  orx::RenderSession::Passes passes;
  // A region pass is a navigator pass, so `tiles` and `previewSet` stay false; the operator and
  // pole measuring are copied from the settings it was handed.
  passes.region = [this](const orx::RenderSettings& s, orx::PipelineViews&,
                         orx::PreviewStageFlags flags, const orx::PreviewGeometry& g) {
    const Pass pass{flags, g, false, false, s.toneOperator, s.mapping.compressor.measurePoles};
    if (onPass) onPass(pass);
    std::lock_guard<std::mutex> hold(recordLock);
    recorded.push_back(pass);
  };
  passes.check = nullptr;  // the recording passes need no pyramids
  passes.tiles = [this](const orx::PreviewGeometry& g, orx::PipelinePyramids& set,
                        orx::PreviewStageFlags flags, const orx::RenderSettings& s) {
    // `previewSet` is true only when the set is the session's own preview set, told apart by
    // address.
    const Pass pass{flags, g, true, &set == &window->session.previewSet(), s.toneOperator,
                    s.mapping.compressor.measurePoles};
    if (onPass) onPass(pass);
    // Only a set that is neither the preview nor the navigator set, and only when HDR creation
    // runs and a probe value is set, gets the value for its origin. It is written into the
    // window's first pixel of the finest HDR level before the pass is recorded.
    if (!pass.previewSet && &set != &window->session.navigatorSet() && probeValue &&
        flags.hdrCreation) {
      orx::PyramidPreviewImage<orx::FloatRgb>& finest = set.hdr.back();
      const orx::BufferRect w = orx::windowArea(finest);
      finest.rowBegin(w.y0)[w.x0] = probeValue(g.origin);
    }
    std::lock_guard<std::mutex> hold(recordLock);
    recorded.push_back(pass);
  };
  window->session.setPasses(passes);
}

void NavigatorTest::TearDown() {}

// Rows are default Images, every row is shown, and rebuildViews then reads these counts and sizes.
void NavigatorTest::loadImages(int w, int h, int count) {
  exposer.width = w;
  exposer.height = h;
  exposer.rows.resize(std::size_t(count));
  exposer.shown.clear();
  for (int i = 0; i < count; ++i) exposer.shown.push_back(i);
  window->rebuildViews();
}

// Places the preview set over the whole image and records it as rendered, so the session treats it
// as current without a render having run.
void NavigatorTest::showPreviewSet() {
  window->preview->show();
  const vigra::Diff2D size(exposer.width, exposer.height);
  window->buildPreviewSet(window->session.previewSet(), {size, size, vigra::Diff2D(0, 0), size});
  window->session.recordRenderedPreview({size, size, vigra::Diff2D(0, 0), size});
}

// Swaps the list out under the lock, so passes recorded afterwards start a fresh list.
std::vector<Pass> NavigatorTest::takePasses() {
  std::lock_guard<std::mutex> hold(recordLock);
  return std::exchange(recorded, {});
}

// Tile passes are skipped and do not break a run. For example, navigator passes 1100, 1100, tile,
// 1100, 0010 give "1100", "0010".
std::vector<std::string> NavigatorTest::navigatorStages(const std::vector<Pass>& passes) {
  std::vector<std::string> stages;
  for (const Pass& p : passes)
    if (!p.tiles && (stages.empty() || stages.back() != text(p.flags)))
      stages.push_back(text(p.flags));
  return stages;
}

int NavigatorTest::navigatorRegions(const std::vector<Pass>& passes) {
  int n = 0;
  for (const Pass& p : passes) n += !p.tiles;
  return n;
}

// Unlike navigatorStages, this gives one entry per preview-set tile pass with no merging; probe
// and navigator tile passes are left out.
std::vector<std::string> NavigatorTest::tileStages(const std::vector<Pass>& passes) {
  std::vector<std::string> stages;
  for (const Pass& p : passes)
    if (p.tiles && p.previewSet) stages.push_back(text(p.flags));
  return stages;
}

// Reads the total of the Progress singleton.
double NavigatorTest::progressTotal() const { return orx::Progress::instance()->total; }

}  // namespace navtest
