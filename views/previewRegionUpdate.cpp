// The preview set follows the Preview: every scroll, zoom and resize re-places it on the
// Preview's region and renders what it does not hold yet. A pure scroll keeps the overlap of
// the old and new windows, moved inside the buffers, and renders only the exposed strips.
#include "views/navigatorUI.h"

#include <FL/Fl.H>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <mutex>

#include "base/i18n.h"
#include "engine/render/copyPreviewRegions.h"
#include "toolkit/Progress.h"
#include "toolkit/ProgressScope.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/Preview.h"
#include "views/pipelineViews.h"
#include "views/previewScroll.h"

namespace {

constexpr orx::PreviewStageFlags allStages{true, true, true, true};

// False when some pyramid does not fit g; it then keeps its former placement.
bool placeViews(orx::PipelineViews& views, const orx::PreviewGeometry& g,
                const orx::SceneState& scene) {
  const bool wrap = scene.pano360;
  const int flags = scene.pyramidFlags();
  bool ok = true;
  for (auto& pyramid : views.images) ok = orx::configurePreviewViewPyramid(pyramid, g, wrap, flags) && ok;
  ok = orx::configurePreviewViewPyramid(views.hdr, g, wrap, flags) && ok;
  ok = orx::configurePreviewViewPyramid(views.mask, g, wrap, flags) && ok;
  ok = orx::configurePreviewViewPyramid(views.luminance, g, wrap, flags) && ok;
  ok = orx::configurePreviewViewPyramid(views.toneMapped, g, wrap, flags) && ok;
  return orx::configurePreviewViewPyramid(views.output, g, wrap, flags) && ok;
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

std::vector<Buffer> buffersOf(const orx::PipelinePyramids& set) {
  std::vector<Buffer> buffers;
  auto add = [&buffers](const auto& pyramid) {
    for (const auto& level : pyramid) buffers.push_back({level.data(), level.width(), level.height()});
  };
  for (const auto& pyramid : set.images) add(pyramid);
  add(set.hdr);
  add(set.mask);
  add(set.luminance);
  add(set.toneMapped);
  add(set.output);
  return buffers;
}

template <class Level>
bool liesOn(const std::vector<Level>& pyramid, const orx::PreviewGeometry& g) {
  return std::all_of(pyramid.begin(), pyramid.end(), [&](const Level& level) {
    return level.levelSize.x != 0 && level.refSize == g.referenceSize && level.origin == g.origin &&
           level.window == g.window;
  });
}

}  // namespace

void navigatorUI::updatePreview() {
  if (exposer->imageCount() == 0 || sizingWindow) return;
  preview->scroll->setViewX(preview->thumbnail->viewX);
  preview->scroll->setViewY(preview->thumbnail->viewY);
  runPreviewTask(&navigatorUI::updatePreviewRegion, false);
  updatePreviewMaskOverlay();
}

// A resize reached while another task runs would be dropped by the runner: it waits for
// the first idle moment, when the region may still (or again) be the one rendered.
void navigatorUI::onPreviewGeometryChanged() {
  if (!imagesLoaded || sizingWindow) return;
  if (taskState.load() != taskIdle) {
    if (!previewRebuildPending.connected())
      previewRebuildPending = signal_idle.connect(sigc::track_obj(
          [this] {
            previewRebuildPending.disconnect();
            if (renderedPreviewGeometry != preview->geometry()) onPreviewGeometryChanged();
          },
          *this));
    return;
  }
  runPreviewTask(&navigatorUI::rebuildPreview, true);
}

navigatorUI::PreviewSnapshot navigatorUI::previewSnapshot() const {
  return {preview->geometry(), renderSettings(), preview->visible() && imagesLoaded == 1};
}

// The Preview stays live while the task runs. Its signals meanwhile start no second task,
// so when it moved the update runs once more from a new snapshot.
void navigatorUI::runPreviewTask(void (navigatorUI::*task)(const PreviewSnapshot&),
                                 bool rerunnable) {
  orx::Progress::instance()->label = _("Updating Views...");
  for (;;) {
    PreviewSnapshot shot = previewSnapshot();
    bool ran = false;
    // A re-run renders the Preview as it is then; the worker reads it under the toolkit lock.
    orx::Job job = [&] {
      if (ran) {
        Fl::lock();
        shot = previewSnapshot();
        Fl::unlock();
      }
      ran = true;
      (this->*task)(shot);
    };
    if (rerunnable)
      orx::runInBackground(job);
    else
      orx::runInBackgroundNoRerun(job);
    if (!ran || preview->geometry() == shot.geometry) return;
  }
}

void navigatorUI::updatePreviewRegion(const PreviewSnapshot& shot) {
  orx::RenderSettings settings = shot.settings;
  const orx::PreviewScrollPlan plan = orx::planPreviewScroll(
      heldPreviewRegion(), shot.geometry, settings.tileWidth, settings.tileHeight);
  // The Compressor solves the whole Preview as one domain: strips rendered on their own
  // would show their edges, so a scroll renders it all again.
  const bool reuse = plan.reuse && settings.toneOperator != orx::compressorOperator;
  orx::ProgressScope progress(
      reuse ? plan.tiles
            : orx::tileCount(shot.geometry.window, settings.tileWidth, settings.tileHeight));
  settings.progressStep = [&progress] { progress.step(); };
  if (!reuse || !scrollPreviewSet(shot, plan, settings)) renderWholePreview(shot, settings);
  recordPreviewRegion(shot.geometry, settings);
}

// Recording the region keeps the record true to what the set holds: a later scroll moves
// only pixels that were rendered for this placement.
void navigatorUI::rebuildPreview(const PreviewSnapshot& shot) {
  orx::RenderSettings settings = shot.settings;
  orx::ProgressScope progress(
      orx::tileCount(shot.geometry.window, settings.tileWidth, settings.tileHeight));
  settings.progressStep = [&progress] { progress.step(); };
  renderWholePreview(shot, settings);
  recordPreviewRegion(shot.geometry, settings);
}

void navigatorUI::renderWholePreview(const PreviewSnapshot& shot,
                                     const orx::RenderSettings& settings) {
  buildPreviewSet(previewSet, shot.geometry);
  if (shot.render) renderShownPreview(allStages, settings);
}

// A render cut short leaves tiles unrendered, so nothing of it may be reused.
void navigatorUI::recordPreviewRegion(const orx::PreviewGeometry& g,
                                      const orx::RenderSettings& settings) {
  renderedPreviewGeometry = g;
  if (settings.rerunRequested && settings.rerunRequested())
    renderedPreviewGeometry.window = vigra::Diff2D(0, 0);
}

orx::PreviewGeometry navigatorUI::heldPreviewRegion() const {
  const orx::PreviewGeometry& r = renderedPreviewGeometry;
  const orx::PipelinePyramids& s = previewSet;
  bool held = liesOn(s.hdr, r) && liesOn(s.mask, r) && liesOn(s.luminance, r) &&
              liesOn(s.toneMapped, r) && liesOn(s.output, r);
  for (const auto& pyramid : s.images) held = held && liesOn(pyramid, r);
  return held ? r : orx::PreviewGeometry{};
}

// Each strip renders into a set of its own, so no render writes the buffers the move reads.
// The old views find the overlap in the buffers while these still lie on the held region;
// re-placing the set on the new region keeps the buffers (the window size stays), and the
// new views find the overlap's new place in the same buffers.
bool navigatorUI::scrollPreviewSet(const PreviewSnapshot& shot,
                                   const orx::PreviewScrollPlan& plan,
                                   const orx::RenderSettings& settings) {
  const orx::PreviewGeometry held = renderedPreviewGeometry;
  const std::vector<int>& rows = settings.shownRows;
  orx::PipelineViews before = orx::viewsOf(previewSet, rows);
  if (!placeViews(before, orx::placedOn(held, plan.overlap), settings.scene)) return false;

  // Near the level edges a new origin can need a larger buffer; a new buffer holds none of
  // the old pixels, and the old views would point into freed memory.
  const std::vector<Buffer> kept = buffersOf(previewSet);
  buildPreviewSet(previewSet, shot.geometry);
  if (buffersOf(previewSet) != kept) return false;

  orx::PipelinePyramids columnStrip, rowStrip;
  const struct {
    orx::PipelinePyramids* set;
    orx::PreviewRegion region;
    orx::CopySides sides;
  } strips[] = {{&columnStrip, plan.columns, plan.columnsSides},
                {&rowStrip, plan.rows, plan.rowsSides}};
  for (const auto& strip : strips) {
    if (strip.region.empty()) continue;
    buildPreviewSet(*strip.set, orx::placedOn(held, strip.region));
    if (shot.render) renderPreviewSet(*strip.set, allStages, settings);
  }

  orx::PipelineViews after = orx::viewsOf(previewSet, rows);
  if (!placeViews(after, orx::placedOn(held, plan.overlap), settings.scene)) return false;
  std::lock_guard<std::mutex> hold(orx::previewOutputLock);
  orx::copyPreviewRegions(before, after, plan.rowsTopDown, plan.columnsLeftToRight, {});
  for (const auto& strip : strips) {
    if (strip.region.empty()) continue;
    orx::PipelineViews rendered = orx::viewsOf(*strip.set, rows);
    if (!placeViews(after, orx::placedOn(held, strip.region), settings.scene)) return false;
    orx::copyPreviewRegions(rendered, after, plan.rowsTopDown, plan.columnsLeftToRight,
                            strip.sides);
  }
  return true;
}
