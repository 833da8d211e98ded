// Stand-in for the profiling panel until it is built.
#pragma once
#include <lcms2.h>
#include <sigc++/signal.h>

#include <string>
#include <vector>

#include "modules/ModePanel.h"
#include "toolkit/Orx_Group.h"
#include "base/standInLog.h"
#include "image/model/Image.h"

class Fl_Window;

class trcProfilingUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
};

class ORXProfilerUI : public Orx_Group {
 public:
  ORXProfilerUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_selection;
  sigc::signal<void> signal_no_selection;

  void connectSignals(Fl_Window* trcWindow) { trcWindow_ = trcWindow; }
  trcProfilingUI* trcPanel() { return trcPanel_; }
  int imageCount() const { return trcPanel_->rowCount(); }

  void setParameterSetName(const std::string& name) {
    orx::noteStandInCall("ORXProfilerUI::setParameterSetName", name);
    parameterSetName_ = name;
  }
  void setDisplayTransform(cmsHTRANSFORM transform);
  void setDisplayRange(double range) {
    orx::noteStandInCall("ORXProfilerUI::setDisplayRange", range);
    displayRange_ = range;
  }

  void setImages(std::vector<orx::Image>& images) {
    orx::noteStandInCall("ORXProfilerUI::setImages", double(images.size()));
  }
  // No rows can be selected here, so nothing is removed.
  void removeSelectedImages(std::vector<orx::Image>&) {
    orx::noteStandInCall("ORXProfilerUI::removeSelectedImages");
  }

  void includeSelected() {}
  void includeAll() {}
  void excludeSelected() {}
  void excludeAll() {}
  void selectAll() { signal_no_selection.emit(); }
  void deselectAll() { signal_no_selection.emit(); }

 private:
  trcProfilingUI* trcPanel_;
  Fl_Window* trcWindow_ = nullptr;
  std::string parameterSetName_;
  cmsHTRANSFORM displayTransform_ = nullptr;
  double displayRange_ = 0;
};
