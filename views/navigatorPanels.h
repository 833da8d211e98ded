// What the Navigator reads of the module panels and which of their signals it follows. The
// panels live in layers that build on this one, so they derive from these interfaces and
// hand the Navigator their signals through the accessors.
#pragma once
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/RenderSettings.h"
#include "engine/stats/mergedStatistics.h"

namespace orx {
class Image;
}

// The alignment panel.
class NavigatorAligner {
 public:
  virtual ~NavigatorAligner() = default;
  // Emitted when the alignment tab changes or Defaults or Align changed the shifts.
  virtual sigc::signal<void>& alignmentChangedSignal() = 0;
  // The pyramid mode both sets' image pyramids are built in: 0 not built, 1 one level at
  // the reference size, 2 a pyramid from the reference size down, 3 from the full size down.
  virtual int previewLevels() const = 0;
  virtual void setPreviewLevels(int mode) = 0;
  virtual int minimumPreviewLevels() const = 0;
  // The tab group shows the Tripod panel: only then the alignment view shifts the images.
  virtual bool tripodShown() const = 0;
  // Element i: the i-th loaded image's full-resolution pyramid and stored tripod shift.
  virtual std::vector<orx::AlignmentSource> tripodSources() const = 0;
};

// The HDR-creation panel. Rows are those of the shown blending panel's image list, top
// (darkest) first; a row widget may be hidden.
class NavigatorExposer {
 public:
  virtual ~NavigatorExposer() = default;
  virtual sigc::signal<void>& modeChangedSignal() = 0;    // the blending tab changed
  virtual sigc::signal<void>& changedSignal() = 0;        // a blending setting changed
  virtual sigc::signal<void>& anchorChangedSignal() = 0;  // Separation anchor settings
  // Full-resolution size of the image of the first row of the Average list; 0 without rows.
  virtual int imageWidth() const = 0;
  virtual int imageHeight() const = 0;
  virtual int layerCount() const = 0;
  virtual const orx::Image& layerImage(int row) const = 0;
  // The Separation tab is shown and its "Separation Mask" switch is on.
  virtual bool separationMaskShown() const = 0;
  // The number of loaded images; every blending list holds one row per image.
  virtual int imageCount() const = 0;
  // The mode of the HDR and mask pyramids of both sets.
  virtual int previewLevels() const = 0;
  virtual void setPreviewLevels(int mode) = 0;
  virtual int minimumPreviewLevels() const = 0;
  // The shown blending tab (orx::BlendMode).
  virtual int activeMode() const = 0;
  // Identities of the shown list's rows whose widget is not hidden, top first: the positions
  // of their images in the loaded-image list, whose order tripodSources follows.
  virtual std::vector<int> shownRows() const = 0;
  virtual orx::AverageSettings averageSettings() const = 0;
  // The Creative panel's rows and tables, identities as for shownRows.
  virtual orx::CreativeSettings creativeSettings() const = 0;
  virtual orx::SeparationSettings separationSettings() const = 0;
  // The merged image's EV range and its darkest and brightest pixels into `scene`; GUI
  // thread or toolkit lock (the update task's snapshot).
  virtual void publishValueRange(orx::SceneState& scene) = 0;
  // Shows statistics the update task measured on the navigator's merged HDR level in the
  // shown panel. Any thread: the widgets are written on the GUI thread.
  virtual void showMergedStatistics(const orx::MergedStatistics& statistics) = 0;
};

// The first row's Exif orientation, in which the canvases show the images and the save
// writes them; 1 without rows.
int shownOrientation(const NavigatorExposer& exposer);

// The tone-mapping panel.
class NavigatorCompressor {
 public:
  virtual ~NavigatorCompressor() = default;
  virtual sigc::signal<void>& operatorSelectedSignal() = 0;        // the operator tab changed
  virtual sigc::signal<void>& operatorChangedSignal() = 0;         // an operator setting
  virtual sigc::signal<void>& postProcessingChangedSignal() = 0;   // a post-processing setting
  // The mode of the luminance pyramids of both sets, and the least the operator needs.
  virtual int previewPyramidMode() const = 0;
  virtual void setPreviewPyramidMode(int mode) = 0;
  virtual int requiredPyramidMode() const = 0;
  virtual orx::ToneMappingOperator activeOperator() const = 0;
  // What the passes read of the active operator panel; GUI thread.
  virtual orx::MappingSettings mappingSettings() const = 0;
  // The merged image's EV range, to every operator panel; GUI thread.
  virtual void setInputRange(double min, double max) = 0;
  // The number of frequency bands: the level count of the navigator's HDR pyramid.
  virtual void setLevelCount(int levels) = 0;
  // The Compressor's pole measurements of a 360-degree panorama on or off.
  virtual void setBandStatistics(bool on) = 0;
  // GUI thread, after an update task: what its chain measured and built for the operator its
  // snapshot held (the tab may have changed meanwhile), to that operator's panel. `tables`
  // also shows their histogram; absent or null ones leave the panel's.
  virtual void keepToneMapping(orx::ToneMappingOperator op,
                               const std::optional<orx::MappingTables>& tables,
                               std::shared_ptr<const orx::CellTable> toneLut) = 0;
};
