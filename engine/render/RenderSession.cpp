#include "engine/render/RenderSession.h"

#include <algorithm>
#include <stdexcept>

#include "base/parallel.h"
#include "engine/callerFaults.h"
#include "engine/render/alignmentView.h"
#include "engine/render/copyPreviewRegions.h"
#include "engine/render/levelAreas.h"
#include "engine/render/pipelineViews.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/mappingHistogram.h"

namespace orx {

std::mutex previewOutputLock;

namespace {

constexpr PreviewStageFlags alignmentStage{true, false, false, false};
constexpr PreviewStageFlags hdrStage{false, true, false, false};
constexpr PreviewStageFlags toneMappingStage{false, false, true, false};
constexpr PreviewStageFlags postProcessingStage{false, false, false, true};
constexpr PreviewStageFlags allStages{true, true, true, true};

bool rerunRequested(const RenderSettings& s) { return s.rerunRequested && s.rerunRequested(); }

// The region of a set's finest HDR level: the placement every level of the set shares.
bool finestHdrGeometry(const PipelinePyramids& set, PreviewGeometry& g) {
  if (set.hdr.empty()) return false;
  const PyramidPreviewImage<FloatRgb>& finest = set.hdr.back();
  g = {finest.levelSize, finest.refSize, finest.origin, finest.window};
  return g.window.x > 0 && g.window.y > 0;
}

// Post-processing applies the measured mapping tables and the tone lookup; until the first
// tone-mapping pass has measured them there is nothing to apply.
PreviewStageFlags applicable(PreviewStageFlags flags, const RenderSettings& s) {
  if (!s.mapping.tables.mappingCurveTable || !s.mapping.toneLut) flags.postProcessing = false;
  return flags;
}

bool anyStage(PreviewStageFlags f) {
  return f.alignmentView || f.hdrCreation || f.toneMapping || f.postProcessing;
}

template <class T>
void rebuildPyramid(std::vector<PyramidPreviewImage<T>>& pyramid, int mode,
                    const PreviewGeometry& g, const SceneState& scene) {
  pyramid.clear();
  buildScenePyramid(pyramid, mode, g, scene);
}

// An all-zero geometry is no placement, so the levels give up their pixels instead.
template <class T>
void placeLevelsNowhere(std::vector<PyramidPreviewImage<T>>& pyramid) {
  if (configurePreviewPyramid(pyramid, PreviewGeometry{}, false)) return;
  for (PyramidPreviewImage<T>& level : pyramid) level.resizeBuffer(vigra::Diff2D(0, 0));
}

// False when some pyramid does not fit g; it then keeps its former placement.
bool placeViews(PipelineViews& views, const PreviewGeometry& g, const SceneState& scene) {
  const bool wrap = scene.pano360;
  const int flags = scene.pyramidFlags();
  bool ok = true;
  forEachPyramid(views, [&](auto& pyramid, SetPyramid) {
    ok = configurePreviewViewPyramid(pyramid, g, wrap, flags) && ok;
  });
  return ok;
}

// The mode a set's pyramid is built in: the HDR mode for the mask too, one level past the
// luminance stage.
int modeOf(SetPyramid pyramid, const PyramidModes& modes) {
  switch (pyramid) {
    case SetPyramid::image: return modes.image;
    case SetPyramid::hdr:
    case SetPyramid::mask: return modes.hdr;
    case SetPyramid::luminance: return modes.luminance;
    case SetPyramid::toneMapped:
    case SetPyramid::output: break;
  }
  return pyramidOneLevel;
}

// Every pyramid of `set` on g in the modes of `layout`, layout.imageCount image pyramids. The
// output pyramid is built holding `outputLock` when one is given.
void buildPyramids(PipelinePyramids& set, const PreviewGeometry& g, const SetLayout& layout,
                   const SceneState& scene, std::mutex* outputLock = nullptr) {
  set.images.resize(std::size_t(std::max(layout.imageCount, 0)));
  std::unique_lock<std::mutex> hold;
  forEachPyramid(set, [&](auto& pyramid, SetPyramid which) {
    if (which == SetPyramid::output && outputLock) hold = std::unique_lock<std::mutex>(*outputLock);
    buildScenePyramid(pyramid, modeOf(which, layout.modes), g, scene);
  });
}

// Where and how large every level's buffer is; views bound to a set stay valid while this
// stays the same.
struct Buffer {
  const void* pixels;
  int width, height;
  bool operator==(const Buffer& o) const {
    return pixels == o.pixels && width == o.width && height == o.height;
  }
};

std::vector<Buffer> buffersOf(const PipelinePyramids& set) {
  std::vector<Buffer> buffers;
  forEachPyramid(set, [&buffers](const auto& pyramid, SetPyramid) {
    for (const auto& level : pyramid) buffers.push_back({level.data(), level.width(), level.height()});
  });
  return buffers;
}

template <class Level>
bool liesOn(const std::vector<Level>& pyramid, const PreviewGeometry& g) {
  return std::all_of(pyramid.begin(), pyramid.end(), [&](const Level& level) {
    return level.levelSize.x != 0 && level.refSize == g.referenceSize && level.origin == g.origin &&
           level.window == g.window;
  });
}

// The stage's new mode, or none when it stays.
std::optional<int> raised(int mode, int lowerBound, int current) {
  mode = std::max(mode, lowerBound);
  if (mode == current) return std::nullopt;
  return mode;
}

}  // namespace

PyramidModeChange cascadePyramidModes(PyramidModes current, PyramidModes lowerBounds,
                                      ModeStage stage, int mode) {
  PyramidModeChange change{current};
  if (stage == ModeStage::luminance) {
    const std::optional<int> luminance = raised(mode, lowerBounds.luminance, current.luminance);
    if (!luminance) return change;
    change.modes.luminance = mode = *luminance;
    change.luminance = true;
  }
  const std::optional<int> hdr = raised(mode, lowerBounds.hdr, current.hdr);
  if (!hdr) return change;
  change.modes.hdr = *hdr;
  change.hdr = true;
  const std::optional<int> image = raised(*hdr, lowerBounds.image, current.image);
  if (!image) return change;
  change.modes.image = *image;
  change.image = true;
  return change;
}

void RenderSession::placeNavigator(vigra::Diff2D fullSize) {
  vigra::Diff2D size = fullSize;
  for (;;) {
    const vigra::Diff2D half = halveSize(size);
    if (std::max(half.x, half.y) < 1000) break;
    size = half;
  }
  navigatorGeometry_ = {fullSize, size, vigra::Diff2D(0, 0), size};
}

void RenderSession::setTiling(int stripRows, int tileWidth, int tileHeight) {
  stripRows_ = stripRows;
  tileWidth_ = tileWidth;
  tileHeight_ = tileHeight;
}

void RenderSession::buildNavigatorSet(const SetLayout& layout, const SceneState& scene) {
  imagesInPlace_.clear();
  buildPyramids(navigatorSet_, navigatorGeometry_, layout, scene);
  fillPyramid(navigatorSet_.mask, MaskValue(1));
}

void RenderSession::buildSet(PipelinePyramids& set, const PreviewGeometry& g,
                             const SetLayout& layout, const SceneState& scene) {
  buildPyramids(set, g, layout, scene, &previewOutputLock);
}

void RenderSession::rebuildOutputs(const PreviewGeometry& g, const SceneState& scene) {
  rebuildPyramid(navigatorSet_.toneMapped, pyramidOneLevel, navigatorGeometry_, scene);
  rebuildPyramid(navigatorSet_.output, pyramidOneLevel, navigatorGeometry_, scene);
  rebuildPyramid(previewSet_.toneMapped, pyramidOneLevel, g, scene);
  std::lock_guard<std::mutex> hold(previewOutputLock);
  rebuildPyramid(previewSet_.output, pyramidOneLevel, g, scene);
}

void RenderSession::applyModeChange(const PyramidModeChange& change, const PreviewGeometry& g,
                                    int imageCount, const SceneState& scene) {
  const PyramidModes& m = change.modes;
  const PreviewGeometry& n = navigatorGeometry_;
  if (change.luminance) {
    rebuildPyramid(navigatorSet_.luminance, m.luminance, n, scene);
    buildScenePyramid(navigatorSet_.toneMapped, pyramidOneLevel, n, scene);
    buildScenePyramid(navigatorSet_.output, pyramidOneLevel, n, scene);
    rebuildPyramid(previewSet_.luminance, m.luminance, g, scene);
    buildScenePyramid(previewSet_.toneMapped, pyramidOneLevel, g, scene);
    std::lock_guard<std::mutex> hold(previewOutputLock);
    buildScenePyramid(previewSet_.output, pyramidOneLevel, g, scene);
  }
  if (change.hdr) {
    for (auto* set : {&navigatorSet_, &previewSet_}) {
      const PreviewGeometry& placement = set == &navigatorSet_ ? n : g;
      rebuildPyramid(set->hdr, m.hdr, placement, scene);
      rebuildPyramid(set->mask, m.hdr, placement, scene);
      fillPyramid(set->mask, MaskValue(1));
    }
  }
  if (change.image) {
    imagesInPlace_.clear();
    const std::size_t count = std::size_t(std::max(imageCount, 0));
    for (auto* set : {&navigatorSet_, &previewSet_}) {
      set->images.clear();
      set->images.resize(count);
      for (auto& pyramid : set->images)
        buildScenePyramid(pyramid, m.image, set == &navigatorSet_ ? n : g, scene);
    }
  }
}

void RenderSession::holdShownLevels() {
  for (auto* set : {&navigatorSet_, &previewSet_}) {
    set->output.resize(1);
    set->hdr.resize(1);
  }
}

void RenderSession::placeNowhere() {
  placeLevelsNowhere(navigatorSet_.output);
  placeLevelsNowhere(navigatorSet_.hdr);
  placeLevelsNowhere(previewSet_.output);
  placeLevelsNowhere(previewSet_.hdr);
}

int RenderSession::navigatorTileCount() const {
  const int W = navigatorGeometry_.window.x, H = navigatorGeometry_.window.y;
  // A window no higher than one strip is one strip.
  if (H <= stripRows_) return H > 0 ? 1 : 0;
  if (stripRows_ >= H - stripRows_) return 2;
  return 2 + tileCount(H - 2 * stripRows_, tileHeight_) * tileCount(W, tileWidth_);
}

int RenderSession::previewTileCount() const {
  const int w = renderedPreviewGeometry_.window.x, h = renderedPreviewGeometry_.window.y;
  return tileCount(h, tileHeight_) * tileCount(w, tileWidth_);
}

RenderSettings withMeasurements(RenderSettings s, const NavigatorMeasurements& m) {
  if (m.scene) {
    s.scene = *m.scene;
    s.mapping.compressor.topRowMeans = m.scene->topRowMeans;
    s.mapping.compressor.bottomRowMeans = m.scene->bottomRowMeans;
  }
  if (m.toneCurve) s.mapping.toneCurve = m.toneCurve;
  if (m.mappingTables) s.mapping.tables = *m.mappingTables;
  if (m.toneLut) s.mapping.toneLut = m.toneLut;
  return s;
}

NavigatorMeasurements RenderSession::renderNavigator(const RenderSettings& settings,
                                                     NavigatorStage from,
                                                     const ChainPanels& panels) try {
  RenderSettings s = settings;
  NavigatorMeasurements measured;
  measured.toneOperator = ToneMappingOperator(s.toneOperator);
  // Every stage the chain runs is checked before its first team: a stage that would fail
  // after the earlier ones rendered reaches the caller just the same, only later.
  const PreviewStageFlags chain{from == NavigatorStage::alignment,
                                from <= NavigatorStage::exposure,
                                from <= NavigatorStage::toneMapping, true};
  PreviewGeometry g;
  if (passes_.check && finestHdrGeometry(navigatorSet_, g))
    passes_.check(s, applicable(chain, s), navigatorSet_, true, false);
  switch (from) {
    case NavigatorStage::alignment: renderAlignment(s, measured, panels); break;
    case NavigatorStage::exposure: renderExposure(s, measured, panels); break;
    case NavigatorStage::toneMapping: renderToneMapping(s, measured, panels); break;
    case NavigatorStage::postProcessing: renderPostProcessing(s, measured); break;
  }
  return measured;
} catch (const vigra::PreconditionViolation& violation) {
  throw std::runtime_error(callerFault("RenderSession::renderNavigator()", violation));
}

void RenderSession::renderAlignment(RenderSettings& s, NavigatorMeasurements& m,
                                    const ChainPanels& panels) {
  renderNavigatorSet(s, alignmentStage);
  if (!rerunRequested(s)) renderExposure(s, m, panels);
}

void RenderSession::renderExposure(RenderSettings& s, NavigatorMeasurements& m,
                                   const ChainPanels& panels) {
  SceneState& state = s.scene;
  const double low = state.evLow2, high = state.evHigh2;
  const SceneState& published = s.publishedRange;
  state.evLow = published.evLow;
  state.evHigh = published.evHigh;
  state.evLow2 = published.evLow2;
  state.evHigh2 = published.evHigh2;
  state.darkestPixel = published.darkestPixel;
  state.brightestPixel = published.brightestPixel;
  if (s.blendMode == blendCreativeMode) {
    state.evHigh2 = evLimit;
    const FloatRgb d = probeMergedPixel(s, state.darkestPixel);
    const FloatRgb b = probeMergedPixel(s, state.brightestPixel);
    if (rerunRequested(s)) return;
    const float lo = std::min({d[0], d[1], d[2]});
    const float hi = std::max({b[0], b[1], b[2]});
    if (hi > lo) {
      state.evLow2 = lo;
      state.evHigh2 = hi;
    }
  }
  m.scene = state;
  if (double(state.evLow2) != low || double(state.evHigh2) != high) {
    m.inputRange = {state.evLow2, state.evHigh2};
    if (s.mapping.toneCurve) {
      s.mapping.toneCurve = rerangeToneCurve(*s.mapping.toneCurve, state.evLow2, state.evHigh2);
      m.toneCurve = s.mapping.toneCurve;
    }
  }
  renderNavigatorSet(s, hdrStage);
  if (rerunRequested(s)) return;
  if (PyramidPreviewImage<FloatRgb>* base = baseLevelOf(navigatorSet_.hdr)) {
    m.merged = measureMergedStatistics(*base);
    measureLogRange(state, *base);
    m.scene = state;
  }
  renderToneMapping(s, m, panels);
}

void RenderSession::renderToneMapping(RenderSettings& s, NavigatorMeasurements& m,
                                      const ChainPanels& panels) {
  SceneState& state = s.scene;
  computeLuminancePyramid(navigatorSet_.hdr, s.whiteBalance, float(s.mapping.colorContrast),
                          navigatorSet_.luminance, true);
  computeLevelStatistics(state, navigatorSet_.luminance);
  m.scene = state;
  s.mapping.compressor.topRowMeans = state.topRowMeans;
  s.mapping.compressor.bottomRowMeans = state.bottomRowMeans;
  const bool panorama = state.pano360;
  if (panorama && panels.setBandStatistics) panels.setBandStatistics(true);
  // Only this render measures the Compressor's pole values; later passes read them.
  s.mapping.compressor.measurePoles = panorama;
  renderNavigatorSet(s, toneMappingStage);
  s.mapping.compressor.measurePoles = false;
  // An aborted pass leaves the band statistics on until a completed one turns them off.
  if (rerunRequested(s)) return;
  if (panorama && panels.setBandStatistics) panels.setBandStatistics(false);
  if (PyramidPreviewImage<float>* base = baseLevelOf(navigatorSet_.toneMapped)) {
    updateMappingHistogram(s.mapping.tables, s.scene, *base, nullptr);
    m.mappingTables = s.mapping.tables;
  }
  renderPostProcessing(s, m);
}

void RenderSession::renderPostProcessing(RenderSettings& s, NavigatorMeasurements& m) {
  if (s.mapping.toneCurve) {
    s.mapping.toneLut = buildToneLut(toneLutParams(*s.mapping.toneCurve));
    m.toneLut = s.mapping.toneLut;
  }
  renderNavigatorSet(s, postProcessingStage);
}

void RenderSession::renderNavigatorSet(const RenderSettings& settings,
                                       PreviewStageFlags stageFlags) {
  PreviewGeometry g;
  if (!finestHdrGeometry(navigatorSet_, g)) return;
  PreviewStageFlags flags = applicable(stageFlags, settings);
  if (!anyStage(flags)) return;
  if (flags.alignmentView && flags.hdrCreation && mergeReadsNeighbours(settings)) {
    // The merge reads the image levels' borders, which the neighbouring regions fill.
    RenderSettings quiet = settings;
    quiet.progressStep = nullptr;
    renderNavigatorSet(quiet, {true, false, false, false});
    flags.alignmentView = false;
  }
  // The Compressor integrates over the whole image at once: strips and tiles solved on their
  // own would disagree along their edges (and race for the pole values they measure).
  if (flags.toneMapping && settings.toneOperator == compressorOperator) {
    renderNavigatorSet(settings, {flags.alignmentView, flags.hdrCreation, false, false});
    if (rerunRequested(settings)) return;
    PipelineViews views = viewsOf(navigatorSet_);
    passes_.region(settings, views, {false, false, true, false}, g);
    renderNavigatorSet(settings, {false, false, false, flags.postProcessing});
    return;
  }
  const int W = g.window.x, H = g.window.y;
  // Windows lower than two strips: the bottom strip takes only the rows the top one leaves,
  // and none when it leaves none.
  const int topRows = std::min(stripRows_, H);
  const int bottomFirst = std::max(H - stripRows_, topRows);
  const int strips = bottomFirst < H ? 2 : 1;
  const auto region = [&](int x, int y, int w, int h) {
    return PreviewGeometry{g.fullSize, g.referenceSize, g.origin + vigra::Diff2D(x, y),
                           vigra::Diff2D(w, h)};
  };
  if (passes_.check) passes_.check(settings, flags, navigatorSet_, false, false);
  const int middleEnd = H - stripRows_;
  const bool middle = tileWidth_ >= 1 && middleEnd > stripRows_;
  const int bands = middle ? tileCount(middleEnd - stripRows_, tileHeight_) : 0;
  const int columns = middle ? tileCount(W, tileWidth_) : 0;
  // The strips and every tile between them are shared out on one team, a tile at a time:
  // bands of a whole row of tiles left most workers waiting for the last band, and a team
  // of its own for the strips left all but two waiting for them. Each thread works through
  // views of its own.
  const std::vector<std::vector<PyramidPreviewImage<HalfRgb>*>> inPlace =
      sourcesReadInPlace(settings, flags);
  forEachTile(strips + bands * columns, workerThreadCount(), [&] {
    return [&, views = navigatorViews(inPlace)](int k) mutable {
      if (rerunRequested(settings)) return;
      if (k < strips) {
        if (k == 0)
          passes_.region(settings, views, flags, region(0, 0, W, topRows));
        else
          passes_.region(settings, views, flags, region(0, bottomFirst, W, H - bottomFirst));
        return;
      }
      const int tile = k - strips;
      const int r = stripRows_ + tile / columns * tileHeight_, c = tile % columns * tileWidth_;
      const int w = std::min(tileWidth_, W - c), h = std::min(tileHeight_, middleEnd - r);
      passes_.region(settings, views, flags, region(c, r, w, h));
    };
  });
}

std::vector<std::vector<PyramidPreviewImage<HalfRgb>*>> RenderSession::sourcesReadInPlace(
    const RenderSettings& settings, PreviewStageFlags flags) {
  const std::vector<std::vector<PyramidPreviewImage<HalfRgb>>>& images = navigatorSet_.images;
  imagesInPlace_.resize(images.size(), 0);
  std::vector<std::vector<PyramidPreviewImage<HalfRgb>*>> sources(images.size());
  const bool aligning = flags.alignmentView && settings.tripodShown;
  for (std::size_t row = 0; row < images.size(); ++row) {
    const bool decides = aligning && std::find(settings.shownRows.begin(),
                                               settings.shownRows.end(),
                                               int(row)) != settings.shownRows.end();
    if (!decides && !imagesInPlace_[row]) continue;
    // Looked up again every pass: a source that no longer fits leaves the row to the set.
    if (row < settings.tripod.size())
      sources[row] = unmovedSourceLevels(settings.tripod[row], images[row], settings.tripodShown);
    if (decides) imagesInPlace_[row] = !sources[row].empty();
  }
  return sources;
}

PipelineViews RenderSession::navigatorViews(
    const std::vector<std::vector<PyramidPreviewImage<HalfRgb>*>>& inPlace) {
  PipelineViews views = viewsOf(navigatorSet_);
  for (std::size_t row = 0; row < inPlace.size() && row < views.images.size(); ++row) {
    if (inPlace[row].empty()) continue;
    std::vector<PyramidPreviewImageView<HalfRgb>> levels;
    levels.reserve(inPlace[row].size());
    for (PyramidPreviewImage<HalfRgb>* level : inPlace[row]) levels.emplace_back(*level);
    views.images[row] = std::move(levels);
  }
  return views;
}

void RenderSession::renderSet(PipelinePyramids& set, PreviewStageFlags flags,
                              const RenderSettings& settings) try {
  PreviewGeometry g;
  if (!finestHdrGeometry(set, g)) return;
  const PreviewStageFlags applied = applicable(flags, settings);
  if (!anyStage(applied)) return;
  if (applied.toneMapping && settings.toneOperator == compressorOperator) {
    // The tiles' luminance first, then the Compressor over the whole set as one region, then
    // post-processing.
    RenderSettings luminance = settings;
    luminance.toneOperator = identityOperator;
    luminance.progressStep = nullptr;
    const PreviewStageFlags before{applied.alignmentView, applied.hdrCreation, true, false};
    passes_.tiles(g, set, before, luminance);
    if (rerunRequested(settings)) return;
    PipelineViews views = viewsOf(set);
    passes_.region(settings, views, {false, false, true, false}, g);
    if (!applied.postProcessing) return;
    passes_.tiles(g, set, PreviewStageFlags{false, false, false, true}, settings);
    return;
  }
  passes_.tiles(g, set, applied, settings);
} catch (const vigra::PreconditionViolation& violation) {
  throw std::runtime_error(callerFault("RenderSession::renderSet()", violation));
}

void RenderSession::renderPreview(PreviewStageFlags flags, const RenderSettings& settings) {
  std::lock_guard<std::mutex> hold(previewOutputLock);
  renderSet(previewSet_, flags, settings);
}

FloatRgb RenderSession::probeMergedPixel(const RenderSettings& settings,
                                         vigra::Diff2D position) try {
  // The image size and count as the navigator set was built for them.
  const vigra::Diff2D size = navigatorGeometry_.fullSize;
  const PreviewGeometry g{size, size, position, vigra::Diff2D(1, 1)};
  PipelinePyramids probe;
  const SetLayout layout{int(navigatorSet_.images.size()),
                         {settings.imagePyramidMode, settings.hdrPyramidMode,
                          settings.luminancePyramidMode}};
  buildPyramids(probe, g, layout, settings.scene);
  fillPyramid(probe.mask, MaskValue(1));
  // The probe is no part of the update's progress.
  RenderSettings quiet = settings;
  quiet.progressStep = nullptr;
  renderSet(probe, {true, true, false, false}, quiet);
  FloatRgb value(0.0f, 0.0f, 0.0f);
  if (probe.hdr.empty() || !probe.hdr.back().data()) return value;
  const PyramidPreviewImage<FloatRgb>& finest = probe.hdr.back();
  const BufferRect window = windowArea(finest);
  if (window.width() > 0 && window.height() > 0) value = finest.rowBegin(window.y0)[window.x0];
  return value;
} catch (const vigra::PreconditionViolation& violation) {
  throw std::runtime_error(callerFault("RenderSession::probeMergedPixel()", violation));
}

PreviewScrollPlan RenderSession::planPreview(const PreviewGeometry& shown,
                                             const RenderSettings& settings, bool scrolled) const {
  PreviewScrollPlan plan;
  if (scrolled)
    plan = planPreviewScroll(heldPreviewRegion(), shown, settings.tileWidth, settings.tileHeight);
  // The Compressor solves the whole Preview as one domain: strips rendered on their own
  // would show their edges, so a scroll renders it all again.
  if (!plan.reuse || settings.toneOperator == compressorOperator) {
    plan.reuse = false;
    plan.tiles = tileCount(shown.window, settings.tileWidth, settings.tileHeight);
  }
  return plan;
}

// Recording the region keeps the record true to what the set holds: a later scroll moves
// only pixels that were rendered for this placement, and a render cut short none.
void RenderSession::followPreview(const PreviewGeometry& shown, bool render,
                                  const PreviewScrollPlan& plan, const SetLayout& layout,
                                  const RenderSettings& settings) try {
  if (!plan.reuse || !scrollPreviewSet(shown, render, plan, layout, settings)) {
    buildSet(previewSet_, shown, layout, settings.scene);
    if (render) renderPreview(allStages, settings);
  }
  renderedPreviewGeometry_ = shown;
  if (rerunRequested(settings)) renderedPreviewGeometry_.window = vigra::Diff2D(0, 0);
} catch (const vigra::PreconditionViolation& violation) {
  throw std::runtime_error(callerFault("RenderSession::followPreview()", violation));
}

PreviewGeometry RenderSession::heldPreviewRegion() const {
  const PreviewGeometry& r = renderedPreviewGeometry_;
  bool held = true;
  forEachPyramid(previewSet_, [&](const auto& pyramid, SetPyramid) {
    held = held && liesOn(pyramid, r);
  });
  return held ? r : PreviewGeometry{};
}

// Each strip renders into a set of its own, so no render writes the buffers the move reads.
// The old views find the overlap in the buffers while these still lie on the held region;
// re-placing the set on the new region keeps the buffers (the window size stays), and the
// new views find the overlap's new place in the same buffers.
bool RenderSession::scrollPreviewSet(const PreviewGeometry& shown, bool render,
                                     const PreviewScrollPlan& plan, const SetLayout& layout,
                                     const RenderSettings& settings) {
  const PreviewGeometry held = renderedPreviewGeometry_;
  const std::vector<int>& rows = settings.shownRows;
  PipelineViews before = viewsOf(previewSet_, rows);
  if (!placeViews(before, placedOn(held, plan.overlap), settings.scene)) return false;

  // Near the level edges a new origin can need a larger buffer; a new buffer holds none of
  // the old pixels, and the old views would point into freed memory.
  const std::vector<Buffer> kept = buffersOf(previewSet_);
  buildSet(previewSet_, shown, layout, settings.scene);
  if (buffersOf(previewSet_) != kept) return false;

  PipelinePyramids columnStrip, rowStrip;
  const struct {
    PipelinePyramids* set;
    PreviewRegion region;
    CopySides sides;
  } strips[] = {{&columnStrip, plan.columns, plan.columnsSides},
                {&rowStrip, plan.rows, plan.rowsSides}};
  for (const auto& strip : strips) {
    if (strip.region.empty()) continue;
    buildSet(*strip.set, placedOn(held, strip.region), layout, settings.scene);
    if (render) renderSet(*strip.set, allStages, settings);
  }

  PipelineViews after = viewsOf(previewSet_, rows);
  if (!placeViews(after, placedOn(held, plan.overlap), settings.scene)) return false;
  std::lock_guard<std::mutex> hold(previewOutputLock);
  copyPreviewRegions(before, after, plan.rowsTopDown, plan.columnsLeftToRight, {});
  for (const auto& strip : strips) {
    if (strip.region.empty()) continue;
    PipelineViews rendered = viewsOf(*strip.set, rows);
    if (!placeViews(after, placedOn(held, strip.region), settings.scene)) return false;
    copyPreviewRegions(rendered, after, plan.rowsTopDown, plan.columnsLeftToRight, strip.sides);
  }
  return true;
}

}  // namespace orx
