// The alignment module panel: a Tripod and a Handheld mode, each with its own tab (the
// Handheld tab is taken out of the tab bar when the panel is wired, so only Tripod shows).
// It rebuilds the modes' image rows for every new image list, passes the display and
// device settings down, forwards the image-menu commands to the visible mode and re-emits
// the modes' signals.
#pragma once
#include <lcms2.h>
#include <sigc++/signal.h>

#include <vector>

#include "engine/RenderSettings.h"
#include "image/model/Image.h"
#include "modules/OrxAlignmentPanel.h"
#include "modules/OrxModulePanel.h"
#include "views/navigatorPanels.h"

class HandheldAlignmentUI;
class Orx_Group;
class Orx_Tabs;
class TripodAlignmentUI;

// Modes: 0 Tripod, 1 Handheld. GUI thread only.
class ORXAlignerUI : public OrxModulePanel, public NavigatorAligner {
 public:
  // Builds the panel at (0, 0) and then moves it to (X, Y).
  ORXAlignerUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~ORXAlignerUI() override;

  sigc::signal<void> signal_defaults;           // the Tripod Defaults ran
  sigc::signal<void> signal_alignment_changed;  // the shifts or the mode changed
  sigc::signal<void> signal_include_changed;    // include states changed
  sigc::signal<void> signal_selection;          // a row of the emitting mode is selected
  sigc::signal<void> signal_no_selection;       // no row of the emitting mode is selected

  // Once, after construction: takes the Handheld tab out of the tab bar, wires both modes
  // and shows the Tripod mode.
  void connectSignals();
  sigc::signal<void>& alignmentChangedSignal() override { return signal_alignment_changed; }

  int activeMode() const;
  // Non-zero asks for Handheld, whose tab is gone once wired: the Tripod mode stays.
  void setActiveMode(int mode);
  TripodAlignmentUI* tripod() { return tripod_; }
  HandheldAlignmentUI* handheld() { return handheld_; }
  // The Tripod panel is the shown one.
  bool tripodShown() const override;

  // Set on every row thumbnail when not null; null leaves the rows as they are.
  void setDisplayTransform(cmsHTRANSFORM transform);

  // Rebuilds both modes' rows, darkest image first (as the HDR creation panel orders them),
  // every row included.
  void setImages(const std::vector<orx::Image>& images);
  // Rows in the Tripod list.
  int imageCount() const;
  // The stored shifts on the Tripod sliders, in each image's display orientation.
  void showShifts();
  // The Tripod panel's Align, without a signal.
  void alignTripod();
  // Identity-indexed tripod sources for the render engine: element i is the i-th image
  // given to setImages, its full-resolution pyramid (image data levels, finest last) and
  // its stored tripod shift.
  std::vector<orx::AlignmentSource> tripodSources() const override;

  // Preview pyramid levels of the alignment view, set by the Navigator.
  int previewLevels() const override { return previewLevels_; }
  void setPreviewLevels(int levels) override { previewLevels_ = levels; }
  int minimumPreviewLevels() const override { return 1; }

  // Image-menu include commands, to the visible mode.
  void includeAll();
  void excludeAll();
  void includeSelected();
  void excludeSelected();

  // Both modes' Defaults, then the Tripod mode; when a project closes.
  void reset();

 private:
  OrxAlignmentPanel* shownMode() const override;
  void forward(void (TripodAlignmentUI::*tripodCommand)(),
               void (HandheldAlignmentUI::*handheldCommand)());

  Orx_Tabs* tabs_;
  Orx_Group* tripodTab_;
  Orx_Group* handheldTab_;
  TripodAlignmentUI* tripod_;
  HandheldAlignmentUI* handheld_;
  int previewLevels_ = 1;
  std::vector<orx::Image> images_;  // as given to setImages
};
