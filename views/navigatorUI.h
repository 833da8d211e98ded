// The Navigator window and views controller: the whole current image on the navigator page
// and the zoomable preview on the other, drawn from the pyramid sets of its render session.
// It follows the change signals of the module panels, the white-balance tool, the panorama
// switches and its own canvases, and turns each into a re-render of the stages that changed.
#pragma once
#include <lcms2.h>
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <array>
#include <functional>
#include <vector>

#include "engine/RenderSettings.h"
#include "engine/render/RenderSession.h"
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

// Everything here runs on the GUI thread with the toolkit lock held, except the tasks.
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
  // A null transform changes nothing. `monotone`: orx::displayChannelsMonotone of its
  // profiles (DisplayLut::setTransform).
  void setDisplayTransform(cmsHTRANSFORM transform, bool monotone = false);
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

  // The navigator set's placement for the exposer's image size; nothing without images.
  void computeNavigatorGeometry();
  // shownOrientation() to the canvases and the white-balance tool.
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
  // The pyramid sets the canvases draw, and the passes that render them.
  orx::RenderSession session;
  OrxWhiteBalanceTool* whiteBalanceTool = nullptr;
  // The scene the passes render: measured by the update tasks, its panorama switches set
  // through `panorama` (which projects save and load).
  orx::SceneState scene;
  orx::PanoramaSwitches panorama{scene};

  sigc::signal<void> signal_changed;  // after every settings-driven view update

  // What the passes read of the panels, copied on the GUI thread (or under the toolkit lock)
  // before a pass runs.
  orx::RenderSettings renderSettings() const;
  // Places a whole set on g with the current pyramid modes; levels whose size and window
  // stay keep their buffers.
  void buildPreviewSet(orx::PipelinePyramids& set, const orx::PreviewGeometry& g);

  // The pyramid modes (orx::PyramidMode) of both sets follow the panels' modes through
  // orx::cascadePyramidModes. Each rebuilds the pyramids of the stages whose mode changed
  // and starts the update of the most upstream of them; false when no mode changed.
  bool setCompressorPyramidMode(int mode);
  bool setExposerPyramidMode(int mode);

  // The tasks of the update slots; each snapshots the settings under the toolkit lock, so
  // that a re-run renders the settings as they are then.
  void alignmentTask();
  void exposureTask();
  void toneMappingTask();
  void postProcessingTask();
  void navigatorRebuildTask();

  // Reduces every image whose pyramid was made for the other 360 Pano switch anew.
  void reduceImagesForPanorama();
  // Progress units of one preview pass: 0 while the preview is hidden.
  int previewTileCount() const;

  // What a preview task works from, taken on the GUI thread (or under the toolkit lock)
  // before it renders, since the Preview stays live while the task runs.
  struct PreviewSnapshot {
    orx::PreviewGeometry geometry;  // the Preview's
    orx::RenderSettings settings;
    orx::SetLayout layout;  // the preview set's
    bool render = false;    // the preview is shown and images are loaded
  };
  PreviewSnapshot previewSnapshot() const;
  // Tasks (worker thread): the session follows the snapshot's geometry, reusing what the
  // preview set holds when the view only scrolled (the region update), or rendering the whole
  // window (the rebuild, after a resize).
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
  // The settings with the exposer's published range, under the toolkit lock.
  UpdateSnapshot lockedSnapshot();
  // The body every settings task shares: a fresh snapshot, the navigator chain from one
  // stage on, then (when `previewFlags` has a stage) the preview set in one pass.
  void renderFromStage(orx::NavigatorStage from, orx::PreviewStageFlags previewFlags);
  // What the chain tells the tone-mapping panel while it runs.
  orx::ChainPanels chainPanels();
  // What a chain measured that the next snapshot reads (the scene; the input range, tables
  // and tone lookup, to the tone-mapping panel); the scene stays in `measured`. GUI thread
  // or toolkit lock.
  void adoptChainResults();
  // What the last task's chain measured, kept on the GUI thread after the task.
  void keepMeasurements();
  // The scene's measured fields back to a fresh editor's, the switches kept.
  void forgetMeasurements();
  orx::SetLayout setLayout() const;
  // Rebuilds what `change` marks and starts its update; false when nothing changed.
  bool applyModeChange(const orx::PyramidModeChange& change);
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
  void followPreview(const PreviewSnapshot& shot, bool scrolled);
  // Written by the settings task, taken by keepMeasurements.
  orx::NavigatorMeasurements measured;

  // The switches follow the scene's pole switches, except while 360 Panorama is turned off.
  sigc::connection zenithFollowsState;
  sigc::connection nadirFollowsState;
};
