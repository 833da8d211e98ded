// The Navigator window and views controller: the whole current image on the navigator page,
// the zoomable preview on the other, and the preview pyramids of both pages. It follows the
// change signals of the module panels, the white-balance tool, the panorama switches and its
// own canvases, and turns each into a re-render of the stages that changed.
#pragma once
#include <lcms2.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <array>
#include <functional>
#include <vector>

#include "engine/RenderSettings.h"
#include "pyramid/previewPyramid.h"
#include "engine/render/renderPasses.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "views/navigatorPanels.h"

class Fl_Widget;
class Orx_Box;
class Orx_Button;
class Orx_Group;
class OrxImageNavigator;
class OrxPSImageUI;
class OrxWhiteBalanceTool;
class Preview;
namespace orx {
struct PreviewScrollPlan;
}

// A pyramid is a vector of levels, coarsest first. The six containers of one page form a
// pyramid set, handed to the render passes together in this order: images, HDR, mask,
// luminance, tone-mapped, output; the last two always hold one level at the reference size.
// Everything here runs on the GUI thread with the toolkit lock held.
class navigatorUI : public JoinedVisibilityWindow {
 public:
  navigatorUI(int W, int H, const char* L);
  ~navigatorUI() override;

  // Wiring, once, in this order; the panels are not owned and outlive the window.
  void attachModules(NavigatorAligner* aligner, NavigatorExposer* exposer,
                     NavigatorCompressor* compressor);
  void connectWhiteBalanceTool(OrxWhiteBalanceTool* tool);

  // Called by the shell.
  void rebuildViews();
  void showNoImages();
  // A null transform changes nothing.
  void setDisplayTransform(cmsHTRANSFORM transform);
  // Black level = white level / 2^ev on the three lookups; ev must be positive (zero would
  // make black equal white, a negative value invert the range): other values are refused.
  void setDisplayDynamicRange(double ev);

  // Page switching.
  void showPreview();
  void showNavigator();

  // Settings slots: each re-renders the stages its change affects, then refreshes the mask
  // overlays and emits signal_changed. The render tasks belong to the view updates.
  void onAlignmentChanged();
  void onExposureChanged();
  void onToneMappingChanged();
  void onPostProcessingChanged();
  void onNavigatorResized();
  void onPreviewGeometryChanged();
  void updatePreview();
  void onExposerLevelsChanged();
  void onCompressorLevelsChanged();
  void onPanoramaToggled(Fl_Widget* panoramaSwitch);
  void onZenithToggled(Fl_Widget* zenithSwitch);
  void onNadirToggled(Fl_Widget* nadirSwitch);

  // The navigator set's placement: the exposer's image size, halved while the longer side
  // stays at least 1000; origin (0, 0), window = reference size. Nothing without images.
  void computeNavigatorGeometry();
  // Progress units of one navigator pass: two strips (one when the window is no higher
  // than a strip) plus the middle tiles.
  int navigatorTileCount() const;
  // The first row's Exif orientation to the canvases and the white-balance tool.
  void propagateOrientation();
  // The navigator's and the thumbnail's image size: the reference size in their
  // orientation, fitted into their boxes.
  void updateDisplaySize();
  void updateMaskOverlay();
  void updatePreviewMaskOverlay();
  void attachPickerToNavigator();
  void attachPickerToPreview();

  Orx_Group* navigatorGroup;
  OrxImageNavigator* navigator;
  Orx_Button* zoomButton;
  OrxPSImageUI* panoramaSwitches;
  Orx_Box* resizeAnchor;
  Preview* preview;
  int imagesLoaded = 0;  // 1 after rebuildViews, 0 after showNoImages
  NavigatorAligner* aligner = nullptr;
  NavigatorExposer* exposer = nullptr;
  NavigatorCompressor* compressor = nullptr;
  // The two pyramid sets; images indexed by row identity (the exposer's loaded-image order).
  orx::PipelinePyramids navigatorSet;  // output shown by the navigator and the thumbnail
  orx::PreviewGeometry navigatorGeometry;
  orx::PipelinePyramids previewSet;  // output shown by the preview's scroll canvas
  int stripRows = 0;                     // top and bottom strip height of a navigator pass
  orx::PreviewGeometry renderedPreviewGeometry;  // last region rendered into the preview set
  int tileWidth = 0;
  int tileHeight = 0;
  OrxWhiteBalanceTool* whiteBalanceTool = nullptr;
  // The scene the passes render: measured by the update tasks, its panorama switches set
  // through `panorama` (which projects save and load).
  orx::SceneState scene;
  orx::PanoramaSwitches panorama{scene};

  sigc::signal<void> signal_changed;  // after every settings-driven view update

  // The render passes the updates run, and the check that the navigator's region pass makes
  // before its teams start; tests replace them by recording ones.
  struct Passes {
    std::function<void(const orx::RenderSettings&, orx::PreviewStageFlags,
                       orx::PipelinePyramids&, bool, bool)>
        check = orx::checkPreviewStages;
    std::function<void(const orx::RenderSettings&, orx::PipelineViews&, orx::PreviewStageFlags,
                       const orx::PreviewGeometry&)>
        region = orx::renderPreviewRegion;
    std::function<void(const orx::PreviewGeometry&, orx::PipelinePyramids&,
                       orx::PreviewStageFlags, const orx::RenderSettings&)>
        tiles = orx::renderPreviewTiles;
  } passes;

  // What the passes read of the panels, copied on the GUI thread (or under the toolkit lock)
  // before a pass runs.
  orx::RenderSettings renderSettings() const;
  // The tile pass (which runs its own team of workerThreadCount() threads) re-renders the
  // window of the set's finest HDR level.
  void renderPreviewSet(orx::PipelinePyramids& set, orx::PreviewStageFlags flags,
                        const orx::RenderSettings& settings);
  // Places a whole set on g with the current pyramid modes; levels whose size and window
  // stay keep their buffers.
  void buildPreviewSet(orx::PipelinePyramids& set, const orx::PreviewGeometry& g);

  // The pyramid modes (orx::PyramidMode) of both sets, kept nested: image mode >= HDR mode
  // >= luminance mode, each at least its panel's lower bound. Each rebuilds the pyramids of
  // its stage when its mode changes and passes on upstream; `done` becomes true when an
  // update was started inside, else the caller starts the right one.
  void setCompressorPyramidMode(int mode, bool& done);
  void setExposerPyramidMode(int mode, bool& done);
  void setAlignerPyramidMode(int mode, bool& done);

  // The tasks of the update slots; each snapshots the settings under the toolkit lock, so
  // that a re-run renders the settings as they are then.
  void alignmentTask();
  void exposureTask();
  void toneMappingTask();
  void postProcessingTask();
  void navigatorRebuildTask();

  // The navigator stage chain: each renders one stage of the navigator set, computes what
  // the next stage needs and goes on, unless a re-run was requested. The measurements
  // (mapping tables, tone lookup) land in `settings` too, so the preview pass after the
  // chain applies them.
  void updateNavigatorAlignment(orx::RenderSettings& settings);
  void updateNavigatorExposure(orx::RenderSettings& settings);
  void updateNavigatorToneMapping(orx::RenderSettings& settings);
  void updateNavigatorPostProcessing(orx::RenderSettings& settings);
  // The measured fields of `measured` (all but the switches) into `scene`, under the
  // toolkit lock, so that later snapshots render with them.
  void keepMeasurements(const orx::SceneState& measured);
  // Reduces every image whose pyramid was made for the other 360 Pano switch anew.
  void reduceImagesForPanorama();
  // The navigator set: its top and bottom strips on a team of two threads, then the rows
  // between in tiles on workerThreadCount() threads; no row is written twice.
  void renderNavigatorSet(const orx::RenderSettings& settings, orx::PreviewStageFlags flags);
  // The merged log2 value of one full-resolution pixel.
  orx::FloatRgb probeMergedPixel(const orx::RenderSettings& settings, vigra::Diff2D position);
  // Progress units of one preview pass: 0 while the preview is hidden.
  int previewTileCount() const;

  // What a preview task works from, taken on the GUI thread (or under the toolkit lock)
  // before it renders, since the Preview stays live while the task runs.
  struct PreviewSnapshot {
    orx::PreviewGeometry geometry;  // the Preview's
    orx::RenderSettings settings;
    bool render = false;  // the preview is shown and images are loaded
  };
  PreviewSnapshot previewSnapshot() const;
  // Tasks (worker thread). Both place the preview set on the snapshot's geometry and record
  // it in renderedPreviewGeometry, with an empty window when a stop request cut the render
  // short. The region update reuses what the set holds when the view only scrolled; the
  // rebuild, after a resize, renders the whole window.
  void updatePreviewRegion(const PreviewSnapshot& shot);
  void rebuildPreview(const PreviewSnapshot& shot);

 private:
  void buildWidgets();
  // The navigator, the preview's scroll canvas and its thumbnail.
  std::array<Fl_Widget*, 3> canvases() const;
  void settingsChanged();
  // Sets the progress bar for `total` rendered regions and runs `task` in the background;
  // then applies what was deferred while a task ran.
  void runUpdate(double total, void (navigatorUI::*task)());
  // Mode changes, rebuilds and resizes reached while a task runs would clear levels under
  // its workers: they are recorded and carried out, each with its update, when it has ended.
  void applyDeferredChanges();
  bool deferWhileTaskRuns(bool& pending);
  struct UpdateSnapshot {
    orx::RenderSettings settings;
    bool previewShown = false;
  };
  UpdateSnapshot lockedSnapshot();
  void renderFromStage(void (navigatorUI::*chain)(orx::RenderSettings&),
                       orx::PreviewStageFlags previewFlags);
  void rebuildNavigatorSet();
  void showViewRectOfPreview();

  bool deferredRebuild = false;
  bool deferredPanorama = false;
  bool deferredCompressorLevels = false;
  bool deferredExposerLevels = false;
  bool deferredResize = false;
  int updatesRunning = 0;  // runUpdate calls whose runner has not returned
  sigc::connection previewRebuildPending;  // a preview resize that waits for a task's end

  // Runs a preview task on a fresh snapshot, and again while the Preview moved during it.
  void runPreviewTask(void (navigatorUI::*task)(const PreviewSnapshot&), bool rerunnable);
  // renderedPreviewGeometry while every pyramid of the preview set still lies on it, else
  // no region: a set that something else re-placed holds other pixels.
  orx::PreviewGeometry heldPreviewRegion() const;
  void renderWholePreview(const PreviewSnapshot& shot, const orx::RenderSettings& settings);
  // The preview set's render, holding previewOutputLock: the Preview's pixel read-out reads
  // its output level on the GUI thread.
  void renderShownPreview(orx::PreviewStageFlags flags, const orx::RenderSettings& settings);
  // The reuse road; false when some region cannot be viewed, and the whole window must be
  // rendered instead.
  bool scrollPreviewSet(const PreviewSnapshot& shot, const orx::PreviewScrollPlan& plan,
                        const orx::RenderSettings& settings);
  void recordPreviewRegion(const orx::PreviewGeometry& g, const orx::RenderSettings& settings);

  // The switches follow the scene's pole switches, except while 360 Panorama is turned off.
  sigc::connection zenithFollowsState;
  sigc::connection nadirFollowsState;
};
