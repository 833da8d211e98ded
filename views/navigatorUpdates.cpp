// The view updates of the Navigator: the settings snapshot the passes read, the update slots
// and their background tasks over the render session, the measurements they keep, the
// pyramid modes that follow the panels and the view rebuilds.
#include "views/navigatorUI.h"

#include <FL/Fl.H>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "base/i18n.h"
#include "pyramid/pyramidReduction.h"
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

namespace {

constexpr orx::PreviewStageFlags noStage{false, false, false, false};

// The measured fields of `measured` (all but the switches) into `scene`.
void adoptMeasurements(orx::SceneState& scene, const orx::SceneState& measured) {
  const orx::SceneState switches = scene;
  scene = measured;
  scene.pano360 = switches.pano360;
  scene.zenith = switches.zenith;
  scene.nadir = switches.nadir;
}

}  // namespace

orx::RenderSettings navigatorUI::renderSettings() const {
  orx::RenderSettings s;
  s.tileWidth = session.tileWidth();
  s.tileHeight = session.tileHeight();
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
  return preview->visible() ? session.previewTileCount() : 0;
}

void navigatorUI::runUpdate(double total, void (navigatorUI::*task)()) {
  // A runner nested in a running task's event loop only asks that task to run again, and
  // the task's worker is still stepping the bar: its set-up stays.
  if (taskState.load() == taskIdle) {
    orx::Progress* progress = orx::Progress::instance();
    progress->label = _("Updating Views...");
    progress->total = std::max(total, 0.0);
    progress->ticks = std::min(progress->total, 10.0);
    progress->step_size = 1.0;
  }
  ++updatesRunning;
  orx::runInBackground(sigc::mem_fun(*this, task));
  // A runner nested in this one's event loop leaves what its task measured to this one.
  if (--updatesRunning == 0) keepMeasurements();
  applyDeferredChanges();
}

void navigatorUI::settingsChanged() {
  updateMaskOverlay();
  updatePreviewMaskOverlay();
  signal_changed.emit();
}

void navigatorUI::onAlignmentChanged() {
  runUpdate(4.0 * session.navigatorTileCount() + previewTileCount(), &navigatorUI::alignmentTask);
  settingsChanged();
}

void navigatorUI::onExposureChanged() {
  runUpdate(3.0 * session.navigatorTileCount() + previewTileCount(), &navigatorUI::exposureTask);
  settingsChanged();
}

void navigatorUI::onToneMappingChanged() {
  if (!imagesLoaded) return;
  runUpdate(2.0 * session.navigatorTileCount() + previewTileCount(), &navigatorUI::toneMappingTask);
  settingsChanged();
}

void navigatorUI::onPostProcessingChanged() {
  runUpdate(double(session.navigatorTileCount()) + previewTileCount(), &navigatorUI::postProcessingTask);
  settingsChanged();
}

// The navigator geometry, the canvases' fit and the navigator set change here on the GUI
// thread, and the picker follows the new draw rectangle; the task only renders.
void navigatorUI::onNavigatorResized() {
  if (!imagesLoaded || sizingWindow) return;
  if (deferWhileTaskRuns(deferredResize)) return;
  computeNavigatorGeometry();
  updateDisplaySize();
  session.buildNavigatorSet(setLayout(), scene);
  if (whiteBalanceTool && !preview->visible()) attachPickerToNavigator();
  runUpdate(4.0 * session.navigatorTileCount(), &navigatorUI::navigatorRebuildTask);
}

bool navigatorUI::deferWhileTaskRuns(bool& pending) {
  if (taskState.load() == taskIdle) return false;
  pending = true;
  return true;
}

// Also from the idle loop, which runs inside a runner's event loop too: the update that
// started a task applies what it deferred once its runner has returned, and what a window's
// move or resize deferred once that has ended.
void navigatorUI::applyDeferredChanges() {
  if (taskState.load() != taskIdle || updatesRunning > 0 || sizingWindow) return;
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

// A re-run of a task cut short starts from what the cut run measured, as later stages read
// it: the scene, and the tone curves re-ranged to its input range before they are copied.
navigatorUI::UpdateSnapshot navigatorUI::lockedSnapshot() {
  Fl::lock();
  adoptChainResults();
  UpdateSnapshot snapshot{renderSettings(), imagesLoaded == 1 && preview->visible()};
  snapshot.settings.publishedRange = scene;
  exposer->publishValueRange(snapshot.settings.publishedRange);
  Fl::unlock();
  return snapshot;
}

orx::ChainPanels navigatorUI::chainPanels() {
  NavigatorCompressor* panel = compressor;
  return {[panel](bool on) { panel->setBandStatistics(on); }};
}

void navigatorUI::adoptChainResults() {
  if (measured.scene) adoptMeasurements(scene, *measured.scene);
  if (const auto range = std::exchange(measured.inputRange, std::nullopt))
    compressor->setInputRange(range->first, range->second);
  if (measured.mappingTables || measured.toneLut)
    compressor->keepToneMapping(measured.toneOperator,
                                std::exchange(measured.mappingTables, std::nullopt),
                                std::exchange(measured.toneLut, nullptr));
}

void navigatorUI::forgetMeasurements() { adoptMeasurements(scene, orx::SceneState{}); }

void navigatorUI::keepMeasurements() {
  adoptChainResults();
  const orx::NavigatorMeasurements kept = std::exchange(measured, {});
  if (kept.merged) exposer->showMergedStatistics(*kept.merged);
}

void navigatorUI::renderFromStage(orx::NavigatorStage from, orx::PreviewStageFlags previewFlags) {
  orx::Progress::instance()->start();
  UpdateSnapshot snapshot = lockedSnapshot();
  orx::NavigatorMeasurements chain;
  if (imagesLoaded) chain = session.renderNavigator(snapshot.settings, from, chainPanels());
  // The preview renders with what the chain measured; the panels take it after the task.
  const orx::RenderSettings previewSettings = orx::withMeasurements(snapshot.settings, chain);
  if (imagesLoaded) measured = std::move(chain);
  const bool previewRuns = previewFlags.alignmentView || previewFlags.hdrCreation ||
                           previewFlags.toneMapping || previewFlags.postProcessing;
  if (previewRuns && snapshot.previewShown && !orx::isRerunRequested())
    session.renderPreview(previewFlags, previewSettings);
  orx::Progress::instance()->finish();
}

void navigatorUI::alignmentTask() {
  renderFromStage(orx::NavigatorStage::alignment, {true, true, true, true});
}

void navigatorUI::exposureTask() {
  renderFromStage(orx::NavigatorStage::exposure, {false, true, true, true});
}

void navigatorUI::toneMappingTask() {
  renderFromStage(orx::NavigatorStage::toneMapping, {false, false, true, true});
}

void navigatorUI::postProcessingTask() {
  renderFromStage(orx::NavigatorStage::postProcessing, {false, false, false, true});
}

void navigatorUI::navigatorRebuildTask() {
  renderFromStage(orx::NavigatorStage::alignment, noStage);
}

orx::SetLayout navigatorUI::setLayout() const {
  return {exposer->imageCount(),
          {aligner->previewLevels(), exposer->previewLevels(), compressor->previewPyramidMode()}};
}

bool navigatorUI::applyModeChange(const orx::PyramidModeChange& change) {
  const orx::PyramidModes& m = change.modes;
  if (change.luminance) compressor->setPreviewPyramidMode(m.luminance);
  if (change.hdr) exposer->setPreviewLevels(m.hdr);
  if (change.image) aligner->setPreviewLevels(m.image);
  session.applyModeChange(change, preview->geometry(), exposer->imageCount(), scene);
  if (change.hdr) {
    compressor->setLevelCount(int(session.navigatorSet().hdr.size()));
    // The picker samples the merged pyramid of the shown page, whose levels were replaced.
    if (whiteBalanceTool)
      whiteBalanceTool->pyramid =
          preview->visible() ? &session.previewSet().hdr : &session.navigatorSet().hdr;
  }
  if (change.image)
    onAlignmentChanged();
  else if (change.hdr)
    onExposureChanged();
  else if (change.luminance)
    onToneMappingChanged();
  return change.luminance || change.hdr || change.image;
}

namespace {

orx::PyramidModes currentModes(const NavigatorAligner& a, const NavigatorExposer& e,
                               const NavigatorCompressor& c) {
  return {a.previewLevels(), e.previewLevels(), c.previewPyramidMode()};
}

orx::PyramidModes lowerBounds(const NavigatorAligner& a, const NavigatorExposer& e,
                              const NavigatorCompressor& c) {
  return {a.minimumPreviewLevels(), e.minimumPreviewLevels(), c.requiredPyramidMode()};
}

}  // namespace

bool navigatorUI::setCompressorPyramidMode(int mode) {
  return applyModeChange(orx::cascadePyramidModes(currentModes(*aligner, *exposer, *compressor),
                                                  lowerBounds(*aligner, *exposer, *compressor),
                                                  orx::ModeStage::luminance, mode));
}

bool navigatorUI::setExposerPyramidMode(int mode) {
  return applyModeChange(orx::cascadePyramidModes(currentModes(*aligner, *exposer, *compressor),
                                                  lowerBounds(*aligner, *exposer, *compressor),
                                                  orx::ModeStage::hdr, mode));
}

void navigatorUI::onCompressorLevelsChanged() {
  if (deferWhileTaskRuns(deferredCompressorLevels)) return;
  if (!setCompressorPyramidMode(orx::pyramidOneLevel)) onToneMappingChanged();
}

void navigatorUI::onExposerLevelsChanged() {
  if (deferWhileTaskRuns(deferredExposerLevels)) return;
  if (!setExposerPyramidMode(compressor->previewPyramidMode())) onExposureChanged();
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
  if (exposer->imageCount() == 0) return;
  // A move or resize ends with no resize when the size stayed, which would never start the
  // rebuild again: it waits for the idle loop after the burst instead.
  if (sizingWindow) {
    deferredRebuild = true;
    return;
  }
  if (deferWhileTaskRuns(deferredRebuild)) return;
  Fl::flush();
  reduceImagesForPanorama();
  imagesLoaded = 1;
  propagateOrientation();
  computeNavigatorGeometry();
  updateDisplaySize();
  preview->setImageSize(vigra::Diff2D(exposer->imageWidth(), exposer->imageHeight()));
  showViewRectOfPreview();
  session.rebuildOutputs(preview->geometry(), scene);
  navigator->level = orx::baseLevelOf(session.navigatorSet().output);
  {
    std::lock_guard<std::mutex> hold(orx::previewOutputLock);
    preview->scroll->level = orx::baseLevelOf(session.previewSet().output);
  }
  preview->thumbnail->level = orx::baseLevelOf(session.navigatorSet().output);
  if (preview->visible())
    attachPickerToPreview();
  else
    attachPickerToNavigator();
  aligner->setPreviewLevels(0);
  exposer->setPreviewLevels(0);
  compressor->setPreviewPyramidMode(0);
  if (!setCompressorPyramidMode(orx::pyramidOneLevel)) onAlignmentChanged();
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
