// The profiling module's panel: one "TRC" tab holding trcProfilingUI, the rows of a
// bracket from which the application's profiling run measures the camera's response.
// The rendering engine does not read it. GUI thread only.
#pragma once
#include <lcms2.h>
#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "image/model/Image.h"
#include "modules/trcProfilingUI.h"
#include "toolkit/Orx_Group.h"

class Fl_Window;
class Orx_Tabs;

class ORXProfilerUI : public Orx_Group {
 public:
  ORXProfilerUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_selection;     // some row is selected
  sigc::signal<void> signal_no_selection;  // no row is selected

  // Wires the tab and the mode panel; `trcWindow` is orx::trcWindowInstance().
  void connectSignals(Fl_Window* trcWindow);
  void onTabChanged();
  trcProfilingUI* trcPanel() { return trcPanel_; }
  int imageCount() const { return trcPanel_->rowCount(); }

  // The current parameter set's name: the title of the next plot.
  void setParameterSetName(const std::string& name);
  const std::string& parameterSetName() const { return parameterSetName_; }
  cmsHTRANSFORM displayTransform() const { return displayTransform_; }
  double displayRange() const { return displayRange_; }
  // Given to every row thumbnail when not null.
  void setDisplayTransform(cmsHTRANSFORM transform);
  // Row thumbnails show 2^range : 1.
  void setDisplayRange(double range);

  // Rebuilds the rows, darkest image first, includes them all and plots.
  void setImages(const std::vector<orx::Image>& images);
  // Removes the selected rows' images from `images` and rebuilds when any was removed.
  void removeSelectedImages(std::vector<orx::Image>& images);

  // Image-menu commands, acting while the TRC tab is chosen.
  void includeSelected();
  void includeAll();
  void excludeSelected();
  void excludeAll();
  void selectAll();
  void deselectAll();

 private:
  bool trcTabChosen() const;
  void setSelectedAll(bool selected);

  Orx_Tabs* tabs_;
  Orx_Group* trcTab_;
  trcProfilingUI* trcPanel_;
  std::string parameterSetName_;
  cmsHTRANSFORM displayTransform_ = nullptr;
  double displayRange_ = 0;
};
