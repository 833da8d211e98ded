// The view updates of the Navigator: the settings snapshot the passes read, the update slots
// and their background tasks, the navigator stage chain with the measurements between its
// stages, the two pass drivers, the pyramid-mode cascade and the view rebuilds.
#include "views/navigatorUI.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/i18n.h"
#include "base/parallel.h"
#include "pyramid/pyramidReduction.h"
#include "engine/render/levelAreas.h"
#include "engine/render/renderPasses.h"
#include "engine/tonemap/luminance.h"
#include "engine/tonemap/mappingHistogram.h"
#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/OrxPSImageUI.h"
#include "views/OrxWhiteBalanceTool.h"
#include "views/OrxXYReader.h"
#include "views/Preview.h"
#include "views/pipelineViews.h"

namespace {

constexpr orx::PreviewStageFlags alignmentStage{true, false, false, false};
constexpr orx::PreviewStageFlags hdrStage{false, true, false, false};
constexpr orx::PreviewStageFlags toneMappingStage{false, false, true, false};
constexpr orx::PreviewStageFlags postProcessingStage{false, false, false, true};

orx::PreviewGeometry geometryOf(const Preview& preview) {
  return {preview.imageSize, preview.referenceSize, preview.regionOrigin, preview.regionSize};
}

// The region of a set's finest HDR level: the placement every level of the set shares.
bool finestHdrGeometry(const orx::PipelinePyramids& set, orx::PreviewGeometry& g) {
  if (set.hdr.empty()) return false;
  const orx::PyramidPreviewImage<orx::FloatRgb>& finest = set.hdr.back();
  g = {finest.levelSize, finest.refSize, finest.origin, finest.window};
  return g.window.x > 0 && g.window.y > 0;
}

// Post-processing applies the measured mapping tables and the tone lookup; until the first
// tone-mapping pass has measured them there is nothing to apply.
orx::PreviewStageFlags applicable(orx::PreviewStageFlags flags, const orx::RenderSettings& s) {
  if (!s.mapping.tables.mappingCurveTable || !s.mapping.toneLut) flags.postProcessing = false;
  return flags;
}

bool anyStage(orx::PreviewStageFlags f) {
  return f.alignmentView || f.hdrCreation || f.toneMapping || f.postProcessing;
}

template <class T>
void rebuildPyramid(std::vector<orx::PyramidPreviewImage<T>>& pyramid, int mode,
                    const orx::PreviewGeometry& g, const orx::SceneState& scene) {
  pyramid.clear();
  orx::buildScenePyramid(pyramid, mode, g, scene);
}

}  // namespace

orx::RenderSettings navigatorUI::renderSettings() const {
  orx::RenderSettings s;
  s.tileWidth = tileWidth;
  s.tileHeight = tileHeight;
  s.tripodShown = aligner->tripodShown();
  s.imagePyramidMode = aligner->previewLevels();
  s.tripod = aligner->tripodSources();
  s.blendMode = exposer->activeMode();
  s.hdrPyramidMode = exposer->previewLevels();
  s.shownRows = exposer->shownRows();
  s.average = exposer->averageSettings();
  s.creative = exposer->creativeSettings();
  if (s.blendMode == orx::blendSeparationMode) s.separation = exposer->separationSettings();
  s.toneOperator = compressor->activeOperator();
  s.luminancePyramidMode = compressor->previewPyramidMode();
  s.mapping = compressor->mappingSettings();
  if (whiteBalanceTool)
    s.whiteBalance = {whiteBalanceTool->redOffset(), whiteBalanceTool->blueOffset()};
  s.scene = scene;
  s.mapping.compressor.topRowMeans = scene.topRowMeans;
  s.mapping.compressor.bottomRowMeans = scene.bottomRowMeans;
  s.mapping.compressor.measurePoles = false;
  s.rerunRequested = orx::isRerunRequested;
  s.progressStep = [] { orx::Progress::instance()->step(); };
  return s;
}

int navigatorUI::previewTileCount() const {
  if (!preview->visible()) return 0;
  const int w = renderedPreviewGeometry.window.x, h = renderedPreviewGeometry.window.y;
  return orx::tileCount(h, tileHeight) * orx::tileCount(w, tileWidth);
}

void navigatorUI::runUpdate(double total, void (navigatorUI::*task)()) {
  orx::Progress* progress = orx::Progress::instance();
  progress->label = _("Updating Views...");
  progress->total = std::max(total, 0.0);
  progress->ticks = std::min(progress->total, 10.0);
  progress->step_size = 1.0;
  ++updatesRunning;
  orx::runInBackground(sigc::mem_fun(*this, task));
  --updatesRunning;
  applyDeferredChanges();
}

void navigatorUI::settingsChanged() {
  updateMaskOverlay();
  updatePreviewMaskOverlay();
  signal_changed.emit();
}

void navigatorUI::onAlignmentChanged() {
  runUpdate(4.0 * navigatorTileCount() + previewTileCount(), &navigatorUI::alignmentTask);
  settingsChanged();
}

void navigatorUI::onExposureChanged() {
  runUpdate(3.0 * navigatorTileCount() + previewTileCount(), &navigatorUI::exposureTask);
  settingsChanged();
}

void navigatorUI::onToneMappingChanged() {
  if (!imagesLoaded) return;
  runUpdate(2.0 * navigatorTileCount() + previewTileCount(), &navigatorUI::toneMappingTask);
  settingsChanged();
}

void navigatorUI::onPostProcessingChanged() {
  runUpdate(double(navigatorTileCount()) + previewTileCount(), &navigatorUI::postProcessingTask);
  settingsChanged();
}

// The navigator geometry, the canvases' fit and the navigator set change here on the GUI
// thread, and the picker follows the new draw rectangle; the task only renders.
void navigatorUI::onNavigatorResized() {
  if (!imagesLoaded || sizingWindow) return;
  if (deferWhileTaskRuns(deferredResize)) return;
  computeNavigatorGeometry();
  updateDisplaySize();
  rebuildNavigatorSet();
  if (whiteBalanceTool && !preview->visible()) attachPickerToNavigator();
  runUpdate(4.0 * navigatorTileCount(), &navigatorUI::navigatorRebuildTask);
}

bool navigatorUI::deferWhileTaskRuns(bool& pending) {
  if (taskState.load() == taskIdle) return false;
  pending = true;
  return true;
}

// Also from the idle loop, which runs inside a runner's event loop too: the update that
// started a task applies what it deferred once its runner has returned.
void navigatorUI::applyDeferredChanges() {
  if (taskState.load() != taskIdle || updatesRunning > 0) return;
  // A panorama toggle and a rebuild build every pyramid anew in the current modes.
  if (std::exchange(deferredPanorama, false)) {
    deferredRebuild = deferredCompressorLevels = deferredExposerLevels = deferredResize = false;
    onPanoramaToggled(panoramaSwitches->panoramaSwitch);
  }
  if (std::exchange(deferredRebuild, false)) {
    deferredCompressorLevels = deferredExposerLevels = deferredResize = false;
    rebuildViews();
  }
  if (std::exchange(deferredCompressorLevels, false)) onCompressorLevelsChanged();
  if (std::exchange(deferredExposerLevels, false)) onExposerLevelsChanged();
  if (std::exchange(deferredResize, false)) onNavigatorResized();
  if (whiteBalanceTool) whiteBalanceTool->samplePending();
}

navigatorUI::UpdateSnapshot navigatorUI::lockedSnapshot() {
  Fl::lock();
  UpdateSnapshot snapshot{renderSettings(), imagesLoaded == 1 && preview->visible()};
  Fl::unlock();
  return snapshot;
}

// The body every settings task shares: a fresh snapshot, the navigator chain from one
// stage on, then the preview set in one pass of the stages that follow.
void navigatorUI::renderFromStage(void (navigatorUI::*chain)(orx::RenderSettings&),
                                  orx::PreviewStageFlags previewFlags) {
  orx::Progress::instance()->start();
  UpdateSnapshot snapshot = lockedSnapshot();
  (this->*chain)(snapshot.settings);
  if (snapshot.previewShown && !orx::isRerunRequested())
    renderShownPreview(previewFlags, snapshot.settings);
  orx::Progress::instance()->finish();
}

void navigatorUI::alignmentTask() {
  renderFromStage(&navigatorUI::updateNavigatorAlignment, {true, true, true, true});
}

void navigatorUI::exposureTask() {
  renderFromStage(&navigatorUI::updateNavigatorExposure, {false, true, true, true});
}

void navigatorUI::toneMappingTask() {
  renderFromStage(&navigatorUI::updateNavigatorToneMapping, {false, false, true, true});
}

void navigatorUI::postProcessingTask() {
  renderFromStage(&navigatorUI::updateNavigatorPostProcessing, postProcessingStage);
}

void navigatorUI::navigatorRebuildTask() {
  orx::Progress::instance()->start();
  UpdateSnapshot snapshot = lockedSnapshot();
  if (imagesLoaded) {
    renderNavigatorSet(snapshot.settings, alignmentStage);
    if (!orx::isRerunRequested()) updateNavigatorExposure(snapshot.settings);
  }
  orx::Progress::instance()->finish();
}

void navigatorUI::updateNavigatorAlignment(orx::RenderSettings& s) {
  if (!imagesLoaded) return;
  renderNavigatorSet(s, alignmentStage);
  if (!orx::isRerunRequested()) updateNavigatorExposure(s);
}

void navigatorUI::keepMeasurements(const orx::SceneState& measured) {
  Fl::lock();
  const orx::SceneState switches = scene;
  scene = measured;
  scene.pano360 = switches.pano360;
  scene.zenith = switches.zenith;
  scene.nadir = switches.nadir;
  Fl::unlock();
}

void navigatorUI::updateNavigatorExposure(orx::RenderSettings& s) {
  if (!imagesLoaded) return;
  orx::SceneState& state = s.scene;
  const double low = state.evLow2, high = state.evHigh2;
  exposer->publishValueRange(state);
  if (s.blendMode == orx::blendCreativeMode) {
    state.evHigh2 = orx::evLimit;
    const orx::FloatRgb d = probeMergedPixel(s, state.darkestPixel);
    const orx::FloatRgb b = probeMergedPixel(s, state.brightestPixel);
    if (orx::isRerunRequested()) return;
    const float lo = std::min({d[0], d[1], d[2]});
    const float hi = std::max({b[0], b[1], b[2]});
    if (hi > lo) {
      state.evLow2 = lo;
      state.evHigh2 = hi;
    }
  }
  keepMeasurements(state);
  if (double(state.evLow2) != low || double(state.evHigh2) != high) {
    Fl::lock();
    compressor->setInputRange(state.evLow2, state.evHigh2);
    Fl::unlock();
  }
  renderNavigatorSet(s, hdrStage);
  if (orx::isRerunRequested()) return;
  if (orx::PyramidPreviewImage<orx::FloatRgb>* base = orx::baseLevelOf(navigatorSet.hdr)) {
    exposer->showMergedStatistics(orx::measureMergedStatistics(*base));
    orx::measureLogRange(state, *base);
    keepMeasurements(state);
  }
  updateNavigatorToneMapping(s);
}

void navigatorUI::updateNavigatorToneMapping(orx::RenderSettings& s) {
  if (!imagesLoaded) return;
  orx::SceneState& state = s.scene;
  orx::computeLuminancePyramid(navigatorSet.hdr, s.whiteBalance, float(s.mapping.colorContrast),
                               navigatorSet.luminance);
  orx::computeLevelStatistics(state, navigatorSet.luminance);
  keepMeasurements(state);
  s.mapping.compressor.topRowMeans = state.topRowMeans;
  s.mapping.compressor.bottomRowMeans = state.bottomRowMeans;
  const bool panorama = state.pano360;
  if (panorama) compressor->setBandStatistics(true);
  // Only this render measures the Compressor's pole values; later passes read them.
  s.mapping.compressor.measurePoles = panorama;
  renderNavigatorSet(s, toneMappingStage);
  s.mapping.compressor.measurePoles = false;
  // An aborted pass leaves the band statistics on until a completed one turns them off.
  if (orx::isRerunRequested()) return;
  if (panorama) compressor->setBandStatistics(false);
  if (orx::PyramidPreviewImage<float>* base = orx::baseLevelOf(navigatorSet.toneMapped))
    s.mapping.tables =
        compressor->updateMappingHistogram(orx::ToneMappingOperator(s.toneOperator), s.scene,
                                         *base);
  updateNavigatorPostProcessing(s);
}

void navigatorUI::updateNavigatorPostProcessing(orx::RenderSettings& s) {
  if (!imagesLoaded) return;
  s.mapping.toneLut = compressor->buildToneLut(orx::ToneMappingOperator(s.toneOperator));
  renderNavigatorSet(s, postProcessingStage);
}

void navigatorUI::renderNavigatorSet(const orx::RenderSettings& settings,
                                     orx::PreviewStageFlags stageFlags) {
  orx::PreviewGeometry g;
  if (!finestHdrGeometry(navigatorSet, g)) return;
  orx::PreviewStageFlags flags = applicable(stageFlags, settings);
  if (!anyStage(flags)) return;
  if (flags.alignmentView && flags.hdrCreation && orx::mergeReadsNeighbours(settings)) {
    // The merge reads the image levels' borders, which the neighbouring regions fill.
    orx::RenderSettings quiet = settings;
    quiet.progressStep = nullptr;
    renderNavigatorSet(quiet, {true, false, false, false});
    flags.alignmentView = false;
  }
  // The Compressor integrates over the whole image at once: strips and tiles solved on their
  // own would disagree along their edges (and race for the pole values they measure).
  if (flags.toneMapping && settings.toneOperator == orx::compressorOperator) {
    renderNavigatorSet(settings, {flags.alignmentView, flags.hdrCreation, false, false});
    if (orx::isRerunRequested()) return;
    orx::PipelineViews views = orx::viewsOf(navigatorSet);
    passes.region(settings, views, {false, false, true, false}, g);
    renderNavigatorSet(settings, {false, false, false, flags.postProcessing});
    return;
  }
  const int W = g.window.x, H = g.window.y;
  // Windows lower than two strips: the bottom strip takes only the rows the top one leaves,
  // and none when it leaves none.
  const int topRows = std::min(stripRows, H);
  const int bottomFirst = std::max(H - stripRows, topRows);
  const int strips = bottomFirst < H ? 2 : 1;
  const auto region = [&](int x, int y, int w, int h) {
    return orx::PreviewGeometry{g.fullSize, g.referenceSize, g.origin + vigra::Diff2D(x, y),
                                vigra::Diff2D(w, h)};
  };
  if (passes.check) passes.check(settings, flags, navigatorSet, false, false);
  // Each thread works through views of its own; a team given one thread renders both strips.
  orx::forEachStrip(strips, 2, [&] {
    return [&, views = orx::viewsOf(navigatorSet)](int k) mutable {
      if (orx::isRerunRequested()) return;
      if (k == 0)
        passes.region(settings, views, flags, region(0, 0, W, topRows));
      else
        passes.region(settings, views, flags, region(0, bottomFirst, W, H - bottomFirst));
    };
  });
  const int middleEnd = H - stripRows;
  if (tileWidth < 1 || middleEnd <= stripRows) return;
  const int bands = orx::tileCount(middleEnd - stripRows, tileHeight);
  orx::forEachTile(bands, orx::workerThreadCount(), [&] {
    return [&, views = orx::viewsOf(navigatorSet)](int band) mutable {
      const int r = stripRows + band * tileHeight;
      for (int c = 0; c < W; c += tileWidth) {
        if (orx::isRerunRequested()) continue;
        const int w = std::min(tileWidth, W - c), h = std::min(tileHeight, middleEnd - r);
        passes.region(settings, views, flags, region(c, r, w, h));
      }
    };
  });
}

void navigatorUI::renderPreviewSet(orx::PipelinePyramids& set, orx::PreviewStageFlags flags,
                                   const orx::RenderSettings& settings) {
  orx::PreviewGeometry g;
  if (!finestHdrGeometry(set, g)) return;
  const orx::PreviewStageFlags applied = applicable(flags, settings);
  if (!anyStage(applied)) return;
  if (applied.toneMapping && settings.toneOperator == orx::compressorOperator) {
    // The tiles' luminance first, then the Compressor over the whole set as one region, then
    // post-processing.
    orx::RenderSettings luminance = settings;
    luminance.toneOperator = orx::identityOperator;
    luminance.progressStep = nullptr;
    const orx::PreviewStageFlags before{applied.alignmentView, applied.hdrCreation, true, false};
    passes.tiles(g, set, before, luminance);
    if (orx::isRerunRequested()) return;
    orx::PipelineViews views = orx::viewsOf(set);
    passes.region(settings, views, {false, false, true, false}, g);
    if (!applied.postProcessing) return;
    passes.tiles(g, set, orx::PreviewStageFlags{false, false, false, true}, settings);
    return;
  }
  passes.tiles(g, set, applied, settings);
}

void navigatorUI::renderShownPreview(orx::PreviewStageFlags flags,
                                     const orx::RenderSettings& settings) {
  std::lock_guard<std::mutex> hold(orx::previewOutputLock);
  renderPreviewSet(previewSet, flags, settings);
}

orx::FloatRgb navigatorUI::probeMergedPixel(const orx::RenderSettings& settings,
                                            vigra::Diff2D position) {
  // The exposer's image size and count as the navigator set was built for them: the panel's
  // rows are widgets.
  const vigra::Diff2D size = navigatorGeometry.fullSize;
  const orx::PreviewGeometry g{size, size, position, vigra::Diff2D(1, 1)};
  orx::PipelinePyramids probe;
  probe.images.resize(navigatorSet.images.size());
  for (auto& pyramid : probe.images)
    orx::buildScenePyramid(pyramid, settings.imagePyramidMode, g, settings.scene);
  orx::buildScenePyramid(probe.hdr, settings.hdrPyramidMode, g, settings.scene);
  orx::buildScenePyramid(probe.mask, settings.hdrPyramidMode, g, settings.scene);
  orx::fillPyramid(probe.mask, orx::MaskValue(1));
  orx::buildScenePyramid(probe.luminance, settings.luminancePyramidMode, g, settings.scene);
  orx::buildScenePyramid(probe.toneMapped, orx::pyramidOneLevel, g, settings.scene);
  orx::buildScenePyramid(probe.output, orx::pyramidOneLevel, g, settings.scene);
  // The probe is no part of the update's progress.
  orx::RenderSettings quiet = settings;
  quiet.progressStep = nullptr;
  renderPreviewSet(probe, {true, true, false, false}, quiet);
  orx::FloatRgb value(0.0f, 0.0f, 0.0f);
  if (probe.hdr.empty() || !probe.hdr.back().data()) return value;
  const orx::PyramidPreviewImage<orx::FloatRgb>& finest = probe.hdr.back();
  const orx::BufferRect window = orx::windowArea(finest);
  if (window.width() > 0 && window.height() > 0)
    value = finest.rowBegin(window.y0)[window.x0];
  return value;
}

void navigatorUI::setCompressorPyramidMode(int mode, bool& done) {
  mode = std::max(mode, compressor->requiredPyramidMode());
  if (mode == compressor->previewPyramidMode()) return;
  compressor->setPreviewPyramidMode(mode);
  rebuildPyramid(navigatorSet.luminance, mode, navigatorGeometry, scene);
  orx::buildScenePyramid(navigatorSet.toneMapped, orx::pyramidOneLevel, navigatorGeometry, scene);
  orx::buildScenePyramid(navigatorSet.output, orx::pyramidOneLevel, navigatorGeometry, scene);
  const orx::PreviewGeometry g = geometryOf(*preview);
  rebuildPyramid(previewSet.luminance, mode, g, scene);
  orx::buildScenePyramid(previewSet.toneMapped, orx::pyramidOneLevel, g, scene);
  {
    std::lock_guard<std::mutex> hold(orx::previewOutputLock);
    orx::buildScenePyramid(previewSet.output, orx::pyramidOneLevel, g, scene);
  }
  setExposerPyramidMode(mode, done);
  if (!done) {
    onToneMappingChanged();
    done = true;
  }
}

void navigatorUI::setExposerPyramidMode(int mode, bool& done) {
  mode = std::max(mode, exposer->minimumPreviewLevels());
  if (mode == exposer->previewLevels()) return;
  exposer->setPreviewLevels(mode);
  rebuildPyramid(navigatorSet.hdr, mode, navigatorGeometry, scene);
  compressor->setLevelCount(int(navigatorSet.hdr.size()));
  rebuildPyramid(navigatorSet.mask, mode, navigatorGeometry, scene);
  orx::fillPyramid(navigatorSet.mask, orx::MaskValue(1));
  const orx::PreviewGeometry g = geometryOf(*preview);
  rebuildPyramid(previewSet.hdr, mode, g, scene);
  rebuildPyramid(previewSet.mask, mode, g, scene);
  orx::fillPyramid(previewSet.mask, orx::MaskValue(1));
  // The picker samples the merged pyramid of the shown page, whose levels were replaced.
  if (whiteBalanceTool)
    whiteBalanceTool->pyramid = preview->visible() ? &previewSet.hdr : &navigatorSet.hdr;
  setAlignerPyramidMode(mode, done);
  if (!done) {
    onExposureChanged();
    done = true;
  }
}

void navigatorUI::setAlignerPyramidMode(int mode, bool& done) {
  mode = std::max(mode, aligner->minimumPreviewLevels());
  if (mode == aligner->previewLevels()) return;
  aligner->setPreviewLevels(mode);
  const std::size_t count = std::size_t(std::max(exposer->imageCount(), 0));
  const orx::PreviewGeometry g = geometryOf(*preview);
  for (auto* set : {&navigatorSet, &previewSet}) {
    set->images.clear();
    set->images.resize(count);
    for (auto& pyramid : set->images)
      orx::buildScenePyramid(pyramid, mode, set == &navigatorSet ? navigatorGeometry : g,
                             scene);
  }
  onAlignmentChanged();
  done = true;
}

void navigatorUI::onCompressorLevelsChanged() {
  if (deferWhileTaskRuns(deferredCompressorLevels)) return;
  bool done = false;
  setCompressorPyramidMode(orx::pyramidOneLevel, done);
  if (!done) onToneMappingChanged();
}

void navigatorUI::onExposerLevelsChanged() {
  if (deferWhileTaskRuns(deferredExposerLevels)) return;
  bool done = false;
  setExposerPyramidMode(compressor->previewPyramidMode(), done);
  if (!done) onExposureChanged();
}

// The navigator set anew for navigatorGeometry in the current modes.
void navigatorUI::rebuildNavigatorSet() {
  const orx::PreviewGeometry& g = navigatorGeometry;
  navigatorSet.images.resize(std::size_t(std::max(exposer->imageCount(), 0)));
  for (auto& pyramid : navigatorSet.images)
    orx::buildScenePyramid(pyramid, aligner->previewLevels(), g, scene);
  orx::buildScenePyramid(navigatorSet.hdr, exposer->previewLevels(), g, scene);
  orx::buildScenePyramid(navigatorSet.mask, exposer->previewLevels(), g, scene);
  orx::fillPyramid(navigatorSet.mask, orx::MaskValue(1));
  orx::buildScenePyramid(navigatorSet.luminance, compressor->previewPyramidMode(), g, scene);
  orx::buildScenePyramid(navigatorSet.toneMapped, orx::pyramidOneLevel, g, scene);
  orx::buildScenePyramid(navigatorSet.output, orx::pyramidOneLevel, g, scene);
}

void navigatorUI::showViewRectOfPreview() {
  const OrxImageScroll* scroll = preview->scroll;
  if (scroll->zoomWidth <= 0 || scroll->zoomHeight <= 0) return;
  navigator->setViewRect(double(scroll->offsetX) / scroll->zoomWidth,
                         double(scroll->offsetY) / scroll->zoomHeight,
                         double(scroll->viewWidth) / scroll->zoomWidth,
                         double(scroll->viewHeight) / scroll->zoomHeight);
}

void navigatorUI::rebuildViews() {
  if (exposer->imageCount() == 0 || sizingWindow) return;
  if (deferWhileTaskRuns(deferredRebuild)) return;
  Fl::flush();
  reduceImagesForPanorama();
  imagesLoaded = 1;
  propagateOrientation();
  computeNavigatorGeometry();
  updateDisplaySize();
  preview->setImageSize(vigra::Diff2D(exposer->imageWidth(), exposer->imageHeight()));
  showViewRectOfPreview();
  rebuildPyramid(navigatorSet.toneMapped, orx::pyramidOneLevel, navigatorGeometry, scene);
  rebuildPyramid(navigatorSet.output, orx::pyramidOneLevel, navigatorGeometry, scene);
  navigator->level = orx::baseLevelOf(navigatorSet.output);
  const orx::PreviewGeometry g = geometryOf(*preview);
  rebuildPyramid(previewSet.toneMapped, orx::pyramidOneLevel, g, scene);
  {
    std::lock_guard<std::mutex> hold(orx::previewOutputLock);
    rebuildPyramid(previewSet.output, orx::pyramidOneLevel, g, scene);
    preview->scroll->level = orx::baseLevelOf(previewSet.output);
  }
  preview->thumbnail->level = orx::baseLevelOf(navigatorSet.output);
  if (preview->visible())
    attachPickerToPreview();
  else
    attachPickerToNavigator();
  aligner->setPreviewLevels(0);
  exposer->setPreviewLevels(0);
  compressor->setPreviewPyramidMode(0);
  bool done = false;
  setCompressorPyramidMode(orx::pyramidOneLevel, done);
  if (!done) onAlignmentChanged();
}

// Zenith and Nadir keep their own values while 360 Panorama is off, so that they apply
// again when it is turned back on. The images' coarser levels are reduced anew with or
// without the wrap, which workers of a running task may be reading: then later.
void navigatorUI::onPanoramaToggled(Fl_Widget*) {
  if (deferWhileTaskRuns(deferredPanorama)) return;
  orx::PanoramaSwitches& state = panorama;
  state.setPanorama360(panoramaSwitches->panoramaSwitch->value() != 0);
  Orx_Light_Button* zenith = panoramaSwitches->zenithSwitch;
  Orx_Light_Button* nadir = panoramaSwitches->nadirSwitch;
  if (scene.pano360) {
    zenith->activate();
    nadir->activate();
    state.setZenith(zenith->value() != 0);
    state.setNadir(nadir->value() != 0);
  } else {
    zenith->deactivate();
    nadir->deactivate();
    zenithFollowsState.block();
    nadirFollowsState.block();
    state.setZenith(false);
    state.setNadir(false);
    zenithFollowsState.unblock();
    nadirFollowsState.unblock();
  }
  reduceImagesForPanorama();
  rebuildViews();
}

// An image loaded while the switch stood otherwise, or every image after a toggle.
void navigatorUI::reduceImagesForPanorama() {
  for (int row = 0; row < exposer->layerCount(); ++row) {
    ImageData* data = exposer->layerImage(row).data;
    if (!data || data->wrap == scene.pano360) continue;
    data->wrap = scene.pano360;
    orx::reducePyramid(data->levels, data->wrap);
  }
}

void navigatorUI::onZenithToggled(Fl_Widget*) {
  panorama.setZenith(panoramaSwitches->zenithSwitch->value() != 0);
  onToneMappingChanged();
}

void navigatorUI::onNadirToggled(Fl_Widget*) {
  panorama.setNadir(panoramaSwitches->nadirSwitch->value() != 0);
  onToneMappingChanged();
}
