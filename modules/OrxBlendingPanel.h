// What the blending mode panels of the HDR creation module share: the merged-histogram
// statistics, the image row list with its "&Images" menu, the image-menu commands, and the
// display and device settings that the module panel passes down.
#pragma once
#include <sigc++/signal.h>

#include "pyramid/PyramidPreviewImage.h"
#include "image/model/Image.h"
#include "modules/exposureEstimation.h"
#include "plot/Orx_Histogram.h"
#include "toolkit/Orx_Group.h"

class Orx_Expose_Layer;
class Orx_Menu_Button;
class Orx_Output;
class Orx_Slider;
class OrxWidgetBrowser;
class Orx_Histogram_Display;

// Children are built at panel coordinates from (0, 0); the module panel moves them into
// place. GUI thread only, except showMergedStatistics.
class OrxBlendingPanel : public Orx_Group {
 public:
  // Places the row at index k of the list and inserts it there.
  void insertRow(Orx_Expose_Layer* row, int k);
  OrxBlendingPanel(int X, int Y, int W, int H, const char* L = nullptr);

  // A parameter, an include state, a curve or the defaults changed.
  sigc::signal<void> signal_changed;
  sigc::signal<void> signal_selection;     // some row is selected
  sigc::signal<void> signal_no_selection;  // no row is selected
  sigc::signal<void> signal_include_changed;

  // Builds a row for the image, sets its image and wires it; the caller places it.
  virtual Orx_Expose_Layer* createRow(const orx::Image& image) = 0;
  // Recomputes what depends on the include states.
  virtual void refresh() = 0;
  // The panel's Defaults action.
  virtual void setDefaults() = 0;

  OrxWidgetBrowser* layerList() const { return layerList_; }
  Orx_Menu_Button* imagesMenu() const { return imagesMenu_; }
  int rowCount() const;
  Orx_Expose_Layer* row(int index) const;
  // Rows from the top, all of them or the included ones.
  orx::ExposureRows allRows() const;
  orx::ExposureRows includedRows() const;

  // Image-menu commands. Selection changes set flag and colour of every row (last to first)
  // and then report the selection; include changes refresh and then emit
  // signal_include_changed and signal_changed.
  void selectAll();
  void deselectAll();
  void includeAll();
  void excludeAll();
  void includeSelected();
  void excludeSelected();
  void updateSelectionSignals();

  // Counts the green channel of every pixel of the merged preview level into the merged
  // histogram and shows its lowest and highest occupied EV as "Min Lumi", "Max Lumi" and
  // "Dynamic Range". May run on the update task's thread: the widgets are written under
  // the toolkit lock. The level must not be empty.
  // Pixel: orx::HalfRgb (a source image) or orx::FloatRgb (the merged preview).
  template <class Pixel>
  void showMergedStatistics(const orx::PyramidPreviewImage<Pixel>& level);
  // The display's dynamic range in EV: row thumbnails show 2^ev : 1.
  virtual void setDisplayRange(double ev);
  void setMinResponse(double value) { minResponse = float(value); }
  void setMaxResponse(double value) { maxResponse = float(value); }
  void setIntegerInput(int integer) { integerInput = integer; }
  double displayRange() const { return displayRange_; }

  // Green histogram of the merged preview; cells written in place.
  Orx_Histogram mergedHistogram = Orx_Histogram::evHistogram();
  // Its lowest and highest occupied EV, shown as the statistics.
  double mergedLow = 0;
  double mergedHigh = 0;

  Orx_Group* statisticsGroup;
  Orx_Histogram_Display* mergedHistogramDisplay;
  Orx_Slider* rangeSlider;
  Orx_Output* minLumiOutput;
  Orx_Output* maxLumiOutput;
  Orx_Output* dynamicRangeOutput;

 protected:
  // Builds the statistics group (0, 40; 416 x 100) with its divider, the row list
  // (0, 140; 416 x 345, the panel's resizable child) and the "&Images" menu over it.
  void buildStatisticsAndList();
  // Enables or clears the statistics for the row count (none: cleared and inactive).
  void updateStatistics();
  // A plain exposure row of 400 x 85 with its image set and the shared wiring.
  Orx_Expose_Layer* createPlainRow(const orx::Image& image);
  // Wires what every row of every mode shares: include clicks refresh and report, clicks
  // report the selection.
  void connectRowSignals(Orx_Expose_Layer* row);

  // Points the merged histogram display at the merged histogram.
  void connectStatistics();

  float minResponse = 0;
  float maxResponse = 0;
  int integerInput = 0;

 private:
  struct MergedStatistics {
    OrxBlendingPanel* panel;
    Orx_Histogram counts;
    double lo, hi;
  };
  // GUI thread.
  void applyMergedStatistics(const MergedStatistics& statistics);
  void setIncludedWhere(bool included, bool selectedOnly);
  void setSelectedAll(bool selected);

  OrxWidgetBrowser* layerList_;
  Orx_Menu_Button* imagesMenu_;
  double displayRange_ = 0;
};
