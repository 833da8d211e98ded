// The render pipeline behind the Navigator's two pages: the navigator and preview pyramid
// sets with their placements, the stage chain that renders the navigator set and measures
// between its stages, the preview passes and the Preview's scroll reuse. No widget is read:
// the views layer hands in RenderSettings snapshots and set layouts, and applies what a
// chain measured on the GUI thread after the task.
//
// Placement and mode changes run while no task renders; the render entry points run on one
// task's thread at a time. A render entry point checks what its passes need before any team
// starts and raises std::runtime_error with the kernel's message; nothing is thrown inside a
// team. A re-run request (RenderSettings::rerunRequested) cuts a render short.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "engine/RenderSettings.h"
#include "engine/render/previewScroll.h"
#include "engine/render/renderPasses.h"
#include "engine/stats/mergedStatistics.h"

namespace orx {

// Held while the preview set's output level is re-placed, rendered or read for the pixel
// read-out. The read-out only tries it, so a worker that holds it may take the toolkit lock.
extern std::mutex previewOutputLock;

// The pyramid modes (PyramidMode; 0 not built) of a set's stages.
struct PyramidModes {
  int image = 0;      // the image pyramids
  int hdr = 0;        // the HDR and mask pyramids
  int luminance = 0;  // the luminance pyramids
};

// What a set is built of: one image pyramid per loaded image, and the stages' modes.
struct SetLayout {
  int imageCount = 0;
  PyramidModes modes;
};

// The modes after a request, and the stages whose mode it changed.
struct PyramidModeChange {
  PyramidModes modes;
  bool luminance = false;
  bool hdr = false;
  bool image = false;
};

enum class ModeStage { luminance, hdr };

// The modes stay nested, image >= HDR >= luminance, each at least its lower bound: a request
// of `mode` at `stage` raises it to the bound, then passes the stage's new mode upstream. The
// cascade stops at the first stage whose mode stays.
PyramidModeChange cascadePyramidModes(PyramidModes current, PyramidModes lowerBounds,
                                      ModeStage stage, int mode);

// The first stage a navigator chain renders; it goes on through the stages after it.
enum class NavigatorStage { alignment, exposure, toneMapping, postProcessing };

// What a chain tells the tone-mapping panel while it runs: a 360-degree panorama's pole
// measurement starts and ends. Called on the chain's thread; takes no toolkit lock.
struct ChainPanels {
  std::function<void(bool on)> setBandStatistics;
};

// What a chain measured, for the GUI thread to keep after the task.
struct NavigatorMeasurements {
  // The measured scene (its switches as rendered); none when the chain measured nothing.
  std::optional<SceneState> scene;
  // The statistics of the merged navigator level, for the exposure panel.
  std::optional<MergedStatistics> merged;
  // The merged EV range (low, high) when it changed: the tone curves follow it.
  std::optional<std::pair<double, double>> inputRange;
  // The settings' tone curve re-ranged to inputRange.
  std::optional<ToneCurveState> toneCurve;
  // For the operator the chain rendered: the mapping tables it measured and the tone lookup
  // it built from the settings' tone curve.
  ToneMappingOperator toneOperator = identityOperator;
  std::optional<MappingTables> mappingTables;
  std::shared_ptr<const CellTable> toneLut;
};

// `settings` as the chain's later stages read them once it has measured `m`: a preview pass
// after the chain renders with these.
RenderSettings withMeasurements(RenderSettings settings, const NavigatorMeasurements& m);

class RenderSession {
 public:
  // Strips and tiles of the passes: the top and bottom strip height of a navigator pass and
  // the tile size of both sets' tile passes.
  void setTiling(int stripRows, int tileWidth, int tileHeight);
  int stripRows() const { return stripRows_; }
  int tileWidth() const { return tileWidth_; }
  int tileHeight() const { return tileHeight_; }

  // Placement (no task renders meanwhile).

  // The navigator set's placement for images of `fullSize`: halved while the longer side
  // stays at least 1000; origin (0, 0), window = reference size.
  void placeNavigator(vigra::Diff2D fullSize);
  // The navigator set anew on navigatorGeometry, its mask all ones.
  void buildNavigatorSet(const SetLayout& layout, const SceneState& scene);
  // Places a whole set on g; levels whose size and window stay keep their buffers.
  void buildSet(PipelinePyramids& set, const PreviewGeometry& g, const SetLayout& layout,
                const SceneState& scene);
  // Both sets' tone-mapped and output pyramids anew at one level, the preview's on g.
  void rebuildOutputs(const PreviewGeometry& g, const SceneState& scene);
  // The stages `change` marks rebuilt in its modes in both sets, the preview's on g.
  void applyModeChange(const PyramidModeChange& change, const PreviewGeometry& g,
                       int imageCount, const SceneState& scene);
  // The output and HDR pyramids of both sets hold one level before any image, so that the
  // canvases and the picker have a level to point at.
  void holdShownLevels();
  // The output and HDR levels of both sets give up their pixels: no stale picture is shown.
  void placeNowhere();

  // Progress units of one navigator pass: two strips (one when the window is no higher
  // than a strip) plus the middle tiles.
  int navigatorTileCount() const;
  // Progress units of one pass over the rendered preview window.
  int previewTileCount() const;

  // Rendering (a task's thread). A kernel's precondition that the session's state breaks
  // leaves as a std::runtime_error naming the method (engine/callerFaults.h).

  // The navigator chain from `from` on. Each stage reads what the earlier ones measured
  // (the input range re-ranges the tone curve, whose lookup post-processing applies); all of
  // it comes back, `settings` stay as given. Stops early on a re-run request.
  NavigatorMeasurements renderNavigator(const RenderSettings& settings, NavigatorStage from,
                                        const ChainPanels& panels);
  // The stages `flags` over the preview set's window, holding previewOutputLock.
  void renderPreview(PreviewStageFlags flags, const RenderSettings& settings);
  // Re-renders the window of the set's finest HDR level: the tile pass (a team of
  // workerThreadCount() threads), the Compressor as one region between tiles.
  void renderSet(PipelinePyramids& set, PreviewStageFlags flags, const RenderSettings& settings);
  // How the preview set follows the Preview to `shown`. `scrolled`: the held pixels may be
  // reused (false after a resize); never for the Compressor, which solves the window whole.
  // `tiles` holds the progress units of followPreview.
  PreviewScrollPlan planPreview(const PreviewGeometry& shown, const RenderSettings& settings,
                                bool scrolled) const;
  // Places the preview set on `shown` and renders (when `render`) what it does not hold, then
  // records the region; a render cut short records an empty window.
  void followPreview(const PreviewGeometry& shown, bool render, const PreviewScrollPlan& plan,
                     const SetLayout& layout, const RenderSettings& settings);
  // The merged log2 value of one full-resolution pixel.
  FloatRgb probeMergedPixel(const RenderSettings& settings, vigra::Diff2D position);

  // The two pyramid sets; images indexed by row identity (the exposer's loaded-image order).
  // The canvases and the picker keep pointers to their levels.
  PipelinePyramids& navigatorSet() { return navigatorSet_; }  // the navigator and thumbnail
  const PipelinePyramids& navigatorSet() const { return navigatorSet_; }
  PipelinePyramids& previewSet() { return previewSet_; }  // the preview's scroll canvas
  const PipelinePyramids& previewSet() const { return previewSet_; }
  const PreviewGeometry& navigatorGeometry() const { return navigatorGeometry_; }
  // The last region rendered into the preview set.
  const PreviewGeometry& renderedPreviewGeometry() const { return renderedPreviewGeometry_; }
  // Records that the preview set holds `g` rendered; an empty window: nothing to reuse.
  void recordRenderedPreview(const PreviewGeometry& g) { renderedPreviewGeometry_ = g; }
  void forgetRenderedPreview() { renderedPreviewGeometry_.window = vigra::Diff2D(0, 0); }

  // The render passes, and the check that the navigator's region pass makes before its
  // teams start; tests replace them by recording ones.
  struct Passes {
    std::function<void(const RenderSettings&, PreviewStageFlags, PipelinePyramids&, bool, bool)>
        check = checkPreviewStages;
    std::function<void(const RenderSettings&, PipelineViews&, PreviewStageFlags,
                       const PreviewGeometry&)>
        region = renderPreviewRegion;
    std::function<void(const PreviewGeometry&, PipelinePyramids&, PreviewStageFlags,
                       const RenderSettings&)>
        tiles = renderPreviewTiles;
  };
  const Passes& passes() const { return passes_; }
  void setPasses(Passes passes) { passes_ = std::move(passes); }

 private:
  // The chain's stages over `s`, a working copy that each stage leaves what it measured in
  // for the next; `m` collects the same for the caller.
  void renderAlignment(RenderSettings& s, NavigatorMeasurements& m, const ChainPanels& panels);
  void renderExposure(RenderSettings& s, NavigatorMeasurements& m, const ChainPanels& panels);
  void renderToneMapping(RenderSettings& s, NavigatorMeasurements& m, const ChainPanels& panels);
  void renderPostProcessing(RenderSettings& s, NavigatorMeasurements& m);
  // The navigator set: its top and bottom strips and the rows between in tiles, a region at
  // a time on one team of workerThreadCount() threads; no row is written twice.
  void renderNavigatorSet(const RenderSettings& settings, PreviewStageFlags flags);
  // The navigator set's views for one thread: the image pyramids of rows in `inPlace` (by
  // row identity; empty for the others) view their source levels instead of the set's.
  PipelineViews navigatorViews(
      const std::vector<std::vector<PyramidPreviewImage<HalfRgb>*>>& inPlace);
  // The source levels each row's image pyramid reads in place in a pass of `flags`: an
  // alignment view with the Tripod panel shown decides it anew for the shown rows, and the
  // later stages keep reading what it decided.
  std::vector<std::vector<PyramidPreviewImage<HalfRgb>*>> sourcesReadInPlace(
      const RenderSettings& settings, PreviewStageFlags flags);
  // renderedPreviewGeometry while every pyramid of the preview set still lies on it, else
  // no region: a set that something else re-placed holds other pixels.
  PreviewGeometry heldPreviewRegion() const;
  // The reuse road; false when some region cannot be viewed, and the whole window must be
  // rendered instead.
  bool scrollPreviewSet(const PreviewGeometry& shown, bool render, const PreviewScrollPlan& plan,
                        const SetLayout& layout, const RenderSettings& settings);

  PipelinePyramids navigatorSet_;
  // By row identity: the last alignment view found the row's image pyramid an unmoved copy of
  // its source's levels and left it unwritten, the passes reading the source in its place.
  // The copy would cost a pass over the set's largest pyramids and their fresh memory.
  std::vector<char> imagesInPlace_;
  PreviewGeometry navigatorGeometry_;
  PipelinePyramids previewSet_;
  PreviewGeometry renderedPreviewGeometry_;
  int stripRows_ = 0;
  int tileWidth_ = 0;
  int tileHeight_ = 0;
  Passes passes_;
};

}  // namespace orx
