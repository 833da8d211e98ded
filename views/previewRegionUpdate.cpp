// The preview set follows the Preview: every scroll, zoom and resize has the render session
// re-place it on the Preview's region and render what it does not hold yet.
#include "views/navigatorUI.h"

#include <FL/Fl.H>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <mutex>

#include "base/i18n.h"
#include "toolkit/Progress.h"
#include "toolkit/ProgressScope.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/Preview.h"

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
            if (session.renderedPreviewGeometry() != preview->geometry())
              onPreviewGeometryChanged();
          },
          *this));
    return;
  }
  runPreviewTask(&navigatorUI::rebuildPreview, true);
}

navigatorUI::PreviewSnapshot navigatorUI::previewSnapshot() const {
  return {preview->geometry(), renderSettings(), setLayout(),
          preview->visible() && imagesLoaded == 1};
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

void navigatorUI::updatePreviewRegion(const PreviewSnapshot& shot) { followPreview(shot, true); }

void navigatorUI::rebuildPreview(const PreviewSnapshot& shot) { followPreview(shot, false); }

void navigatorUI::followPreview(const PreviewSnapshot& shot, bool scrolled) {
  orx::RenderSettings settings = shot.settings;
  const orx::PreviewScrollPlan plan = session.planPreview(shot.geometry, settings, scrolled);
  orx::ProgressScope progress(plan.tiles);
  settings.progressStep = [&progress] { progress.step(); };
  session.followPreview(shot.geometry, shot.render, plan, shot.layout, settings);
}
