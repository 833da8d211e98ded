// Stand-in for the Navigator window until the views subsystem is built.
#pragma once
#include "toolkit/JoinedVisibilityWindow.h"
#include <lcms2.h>
#include <sigc++/signal.h>
#include "base/standInLog.h"

class Orx_Group;
class ORXAlignerUI;
class ORXCompressorUI;
class ORXExposerUI;
class OrxWhiteBalanceTool;

class navigatorUI : public JoinedVisibilityWindow {
 public:
  navigatorUI(int W, int H, const char* L);

  sigc::signal<void> signal_views_changed;

  void attachModules(ORXAlignerUI* aligner, ORXExposerUI* exposer, ORXCompressorUI* compressor);
  void connectWhiteBalanceTool(OrxWhiteBalanceTool* tool) { whiteBalanceTool_ = tool; }
  Orx_Group* navigatorGroup() { return navigatorGroup_; }  // the whole-image view, 600 x 420
  Fl_Widget* preview() { return preview_; }

  void rebuildViews() {}
  void showNoImages() {}
  void setDisplayTransform(cmsHTRANSFORM transform);
  void setDisplayDynamicRange(double range) {
    orx::noteStandInCall("navigatorUI::setDisplayDynamicRange", range);
    dynamicRange_ = range;
  }

 private:
  Orx_Group* navigatorGroup_;
  Fl_Widget* preview_;
  OrxWhiteBalanceTool* whiteBalanceTool_ = nullptr;
  cmsHTRANSFORM displayTransform_ = nullptr;
  double dynamicRange_ = 0;
};
