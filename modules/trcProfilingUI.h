// The mode panel of the profiling module's "TRC" tab: one row per image of a bracket, the
// exposure interval between neighbouring images, and the plot of each included image's
// mean green response over its relative exposure in the TRC window. The profiling run of
// the application reads the interval and the rows from here.
#pragma once
#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

#include "image/model/Image.h"
#include "toolkit/Orx_Group.h"

class Fl_Window;
class OrxGraphPad;
class OrxWidgetBrowser;
class Orx_Button;
class Orx_Choice;
class Orx_Menu_Button;
class Orx_Profile_Layer;
class TGraph;

namespace orx {

// The EV step of the interval choice's item: 0 gives 1.0, 1 gives 0.5, 2 gives 1/3 in
// single precision (0.33333334); any other index 1.0.
float exposureIntervalStep(int index);

// The relative exposures of n rows in list order, in single precision: from (n - 1) x step
// down by step when the last row is the brighter (its mean green log2 response `last`
// above the first's), else from 0 up by step.
std::vector<float> relativeExposures(int n, float step, float first, float last);

}  // namespace orx

// Children are built at panel coordinates from (0, 0); the module panel moves them into
// place. GUI thread only.
class trcProfilingUI : public Orx_Group {
 public:
  trcProfilingUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~trcProfilingUI() override;

  sigc::signal<void> signal_selection;     // some row is selected
  sigc::signal<void> signal_no_selection;  // no row is selected

  // Keeps the TRC window to plot into and wires Defaults and the interval choice.
  void setup(Fl_Window* trcWindow);
  // A row for the image, wired to this panel; the caller places it in the list.
  Orx_Profile_Layer* createRow(const orx::Image& image);
  void insertRow(Orx_Profile_Layer* row, int k);
  void clearRows();

  // Image-menu commands: they neither plot nor emit.
  void includeAll();
  void excludeAll();
  void includeSelected();
  void excludeSelected();
  void includeAllRows();
  // Defaults and the interval are inactive without rows; the interval needs two rows.
  void updateControls();
  // Numbers the rows' relative exposures and plots the included rows' mean green response
  // over them in the TRC window, which it shows. Without rows it leaves the plot as it is.
  void plotResponse();
  void onDefaults();
  void onIntervalPicked();
  void updateSelectionSignals();
  // Ticks `row` again when it was the last included row.
  void onRowIncludeChanged(Orx_Profile_Layer* row);

  void setParameterSetName(const std::string& name) { parameterSetName_ = name; }
  int rowCount() const;
  Orx_Profile_Layer* row(int index) const;
  Orx_Menu_Button* imagesMenu() const { return imagesMenu_; }
  const TGraph* graph() const { return graph_.get(); }

  Orx_Button* defaultsButton;
  Orx_Choice* intervalChoice;
  OrxWidgetBrowser* layerList;

 private:
  void setIncludedWhere(bool included, bool selectedOnly);

  Orx_Menu_Button* imagesMenu_;
  Fl_Window* trcWindow_ = nullptr;
  OrxGraphPad* pad_ = nullptr;
  std::unique_ptr<TGraph> graph_;
  std::string parameterSetName_;
};
