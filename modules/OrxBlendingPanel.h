// What the blending mode panels of the HDR creation module share beyond every mode panel's
// row list: the merged-histogram statistics, the exposure rows, the include commands that
// refresh the mode, and the device's integer input.
#pragma once
#include <FL/Enumerations.H>
#include <sigc++/signal.h>

#include <vector>

#include "engine/stats/mergedStatistics.h"
#include "pyramid/PyramidPreviewImage.h"
#include "image/model/Image.h"
#include "modules/exposureEstimation.h"
#include "plot/Orx_Histogram.h"
#include "modules/OrxModePanel.h"
#include "toolkit/Orx_Group.h"

class Orx_Button;
class Orx_Expose_Layer;
class Orx_Output;
class Orx_Round_Button;
class Orx_Slider;
class Orx_Histogram_Display;

// GUI thread only.
class OrxBlendingPanel : public OrxModePanel {
 public:
  OrxBlendingPanel(int X, int Y, int W, int H, const char* L = nullptr);

  // A parameter, an include state, a curve or the defaults changed.
  sigc::signal<void> signal_changed;

  // Builds a row for the image, sets its image and wires it; the caller places it.
  virtual Orx_Expose_Layer* createRow(const orx::Image& image) = 0;
  // Recomputes what depends on the include states.
  virtual void refresh() = 0;
  // The panel's Defaults action.
  virtual void setDefaults() = 0;

  Orx_Expose_Layer* row(int index) const;
  // Rows from the top, all of them or the included ones.
  orx::ExposureRows allRows() const;
  orx::ExposureRows includedRows() const;

  // Image-menu include commands: they refresh and then emit signal_include_changed and
  // signal_changed.
  void includeAll();
  void excludeAll();
  void includeSelected();
  void excludeSelected();

  // Shows the merged preview's statistics (orx::measureMergedStatistics): its lowest and
  // highest occupied EV as "Min Lumi", "Max Lumi" and "Dynamic Range".
  void applyMergedStatistics(const orx::MergedStatistics& statistics);
  // Also moves the merged histogram's display band.
  void setDisplayRange(double ev) override;
  void setIntegerInput(int integer) { integerInput = integer; }

  // When the row is selected, gives every other selected row its curve.
  void syncSelectedCurves(Orx_Expose_Layer* row);
  // Keeps the given row as the only white-balance reference (when it is on), then matches
  // the rows' white balance to it (matchWhiteBalanceToReference).
  void onWhiteBalanceReference(Orx_Expose_Layer* row);

  // Green histogram of the merged preview; cells written in place.
  Orx_Histogram mergedHistogram = Orx_Histogram::evHistogram();
  // Its lowest and highest occupied EV, shown as the statistics.
  double mergedLow = 0;
  double mergedHigh = 0;

  // The exposure source of the rows: "Auto" or "Exif".
  Orx_Group* exposureGroup;
  Orx_Round_Button* autoButton;
  Orx_Round_Button* exifButton;

  Orx_Group* statisticsGroup;
  Orx_Histogram_Display* mergedHistogramDisplay;
  Orx_Slider* rangeSlider;
  Orx_Output* minLumiOutput;
  Orx_Output* maxLumiOutput;
  Orx_Output* dynamicRangeOutput;

  // The row's identity: the position of its image in `loadedImages`; -1 when absent.
  static int identityOf(const Orx_Expose_Layer& row, const std::vector<orx::Image>& loadedImages);

 protected:
  // Builds the statistics group (0, 40; 416 x 100) with its divider and the row list below.
  void buildStatisticsAndList();
  // One of the statistics outputs at (255, y), its label on the right.
  static Orx_Output* statisticsOutput(int y, const char* label);
  // The same in two steps for a group of `height` that holds the mode's own controls too:
  // the group is left open for them until endStatisticsAndList.
  void beginStatistics(int height);
  void endStatisticsAndList();
  // Enables or clears the statistics for the row count (none: cleared and inactive).
  void updateStatistics();
  // A plain exposure row of 400 x 85 with its image set and the shared wiring.
  Orx_Expose_Layer* createPlainRow(const orx::Image& image);
  // Wires what every row of every mode shares: include clicks refresh and report, clicks
  // report the selection.
  void connectRowSignals(Orx_Expose_Layer* row);

  // connectRowSignals, and for a row with a weighting curve: its hover and edits pass the
  // curve on to the other selected rows, its WB Ref. stays the only one; edits and WB Ref.
  // report a change.
  void connectWeightedRow(Orx_Expose_Layer* row);
  // Matches every row's white balance to the reference (orx::matchWhiteBalance).
  virtual void matchWhiteBalanceToReference();

  // The header (0, 0; 416 x 40) with its dividers, and the toolbar (10, 10; width x 20)
  // packing its children from the left, its inactive "Defaults" button (10, 10; 70 x 20)
  // first. The toolbar is left open for the mode's own controls; the caller ends it.
  struct Toolbar {
    Orx_Group* group;
    Orx_Button* defaults;
  };
  Toolbar beginHeaderAndToolbar(int toolbarWidth, const char* defaultsTooltip);
  // The toolbar's exposure source group (85, 10; 90 x 20) in `box`, inactive, with "Auto"
  // on and "Exif".
  void buildExposureGroup(const char* tooltip, Fl_Boxtype box);

  // Points the merged histogram display at the merged histogram.
  void connectStatistics();

  int integerInput = 0;

 private:
  void setIncludedAndReport(bool included, bool selectedOnly);
};
