// The HDR creation module panel: one tab per blending mode with its mode panel. It rebuilds
// the modes' image rows for every new image list, passes the display and device settings
// down, forwards the image-menu commands to the visible mode, re-emits the modes' signals
// and publishes the merged image's value range into the scene state.
#pragma once
#include <lcms2.h>
#include <sigc++/signal.h>

#include <vector>

#include "pyramid/PyramidPreviewImage.h"
#include "image/model/Image.h"
#include "modules/OrxModulePanel.h"
#include "views/navigatorPanels.h"

class OrxBlendingPanel;
class Orx_Group;
class Orx_Tabs;
class averageBlendingUI;
class creativeBlendingUI;
class separationBlendingUI;
class xDOFBlendingUI;

// Modes: 0 Average, 1 Separation, 2 Creative, 3 xDOF. GUI thread only, except
// showMergedStatistics, which posts to the GUI thread, and publishValueRange, which the
// update task calls under the toolkit lock.
class ORXExposerUI : public OrxModulePanel, public NavigatorExposer {
 public:
  // Builds the panel at (0, 0) and then moves it to (X, Y).
  ORXExposerUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~ORXExposerUI() override;

  sigc::signal<void> signal_mode_changed;     // the user switched the mode tab
  sigc::signal<void> signal_changed;          // a blending parameter or include state changed
  sigc::signal<void> signal_anchor_changed;   // the Separation mode's anchor settings changed
  sigc::signal<void> signal_selection;        // a row of the emitting mode is selected
  sigc::signal<void> signal_no_selection;     // no row of the emitting mode is selected
  sigc::signal<void> signal_include_changed;  // an image-menu include command changed rows

  // Once, after construction: takes the xDOF tab out of the tab bar, wires the modes and
  // selects Average.
  void connectSignals();

  int activeMode() const override;
  // Selects the mode's tab; the xDOF mode (3, or any other value) has no tab, so the
  // current mode stays.
  void setActiveMode(int mode);
  averageBlendingUI* average() { return average_; }
  separationBlendingUI* separation() { return separation_; }
  creativeBlendingUI* creative() { return creative_; }
  xDOFBlendingUI* xdof() { return xdof_; }
  OrxBlendingPanel* visibleMode() const;

  void setIntegerInput(int integer);
  void setDisplayTransform(cmsHTRANSFORM transform);
  int integerInput() const { return integerInput_; }

  // Rebuilds every mode's rows, darkest image first: by light value when every image has
  // one, else by the mean of the green histogram; equal keys by path.
  void setImages(const std::vector<orx::Image>& images);
  int imageCount() const override;
  int imageWidth() const override;
  int imageHeight() const override;

  // What the Navigator reads: the visible mode's rows, top first.
  sigc::signal<void>& modeChangedSignal() override { return signal_mode_changed; }
  sigc::signal<void>& changedSignal() override { return signal_changed; }
  sigc::signal<void>& anchorChangedSignal() override { return signal_anchor_changed; }
  int layerCount() const override;
  const orx::Image& layerImage(int row) const override;
  bool separationMaskShown() const override;
  void recomputeExposures();

  void includeAll();
  void excludeAll();
  void includeSelected();
  void excludeSelected();

  void showMergedStatistics(const orx::MergedStatistics& statistics) override;
  // The rows' identity is the position of their image in the list given to setImages, the
  // order in which the alignment panel hands the Navigator the images' pyramids.
  std::vector<int> shownRows() const override;
  orx::AverageSettings averageSettings() const override;
  orx::CreativeSettings creativeSettings() const override;
  orx::SeparationSettings separationSettings() const override;
  // Writes the EV range of the visible mode's included images, limited to 31.9921875 EV,
  // and their darkest and brightest pixels into the scene state.
  void publishValueRange(orx::SceneState& scene) override;
  int previewLevels() const override { return previewLevels_; }
  void setPreviewLevels(int levels) override { previewLevels_ = levels; }
  // Creative, and Separation with an anchor, need the HDR pyramid from the reference size.
  int minimumPreviewLevels() const override;

  // Every mode's Defaults, then the Average tab.
  void reset();

 private:
  OrxModePanel* shownMode() const override;
  std::vector<OrxBlendingPanel*> blendingModes() const;

  Orx_Tabs* tabs_;
  Orx_Group* averageTab_;
  Orx_Group* separationTab_;
  Orx_Group* creativeTab_;
  Orx_Group* xdofTab_;
  averageBlendingUI* average_;
  separationBlendingUI* separation_;
  creativeBlendingUI* creative_;
  xDOFBlendingUI* xdof_;
  int integerInput_ = 0;
  int previewLevels_ = 0;
  std::vector<orx::Image> images_;  // as given to setImages: their positions are identities
};
