// Stand-in for the HDR-creation panel until the modules subsystem is built.
#pragma once
#include <lcms2.h>
#include <sigc++/signal.h>

#include <vector>

#include "modules/ModePanel.h"
#include "toolkit/Orx_Group.h"
#include "base/standInLog.h"
#include "image/model/Image.h"

class Orx_Tabs;
class Fl_Text_Buffer;

class averageBlendingUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
  void refresh() {}
};

class separationBlendingUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
  void refresh() {}
  void forceAutoExposure() {
    orx::noteStandInCall("separationBlendingUI::forceAutoExposure");
    exifAllowed_ = false;
  }
  void enableExif() {
    orx::noteStandInCall("separationBlendingUI::enableExif");
    exifAllowed_ = true;
  }

 private:
  bool exifAllowed_ = true;
};

class creativeBlendingUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
  void refresh() {}
};

class xDOFBlendingUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
  void refresh() {}
};

class ORXExposerUI : public Orx_Group {
 public:
  ORXExposerUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_include_changed;
  sigc::signal<void> signal_changed;
  sigc::signal<void> signal_selection;
  sigc::signal<void> signal_no_selection;

  void connectSignals();
  averageBlendingUI* average() { return average_; }
  separationBlendingUI* separation() { return separation_; }
  creativeBlendingUI* creative() { return creative_; }
  xDOFBlendingUI* xdof() { return xdof_; }
  int activeMode() const;  // 0 average, 1 separation, 2 creative, 3 xDOF
  int imageCount() const { return int(images_.size()); }  // the held list, as rows would be
  int imageWidth() const { return 0; }  // no rows, so no image
  int imageHeight() const { return 0; }

  void setInfoTarget(Fl_Text_Buffer* buffer) { infoTarget_ = buffer; }
  void setDisplayTransform(cmsHTRANSFORM transform) {
    orx::noteStandInCall("ORXExposerUI::setDisplayTransform", transform);
    displayTransform_ = transform;
  }
  void setDisplayRange(double range) {
    orx::noteStandInCall("ORXExposerUI::setDisplayRange", range);
    displayRange_ = range;
  }
  void setMinResponse(double value) {
    orx::noteStandInCall("ORXExposerUI::setMinResponse", value);
    minResponse_ = value;
  }
  void setMaxResponse(double value) {
    orx::noteStandInCall("ORXExposerUI::setMaxResponse", value);
    maxResponse_ = value;
  }
  void setIntegerInput(bool integer) {
    orx::noteStandInCall("ORXExposerUI::setIntegerInput", std::string(integer ? "true" : "false"));
    integerInput_ = integer;
  }
  void recomputeExposures() {}
  // Holds the list; with no rows to pick from, Select all selects every held image.
  void setImages(std::vector<orx::Image>& images) {
    orx::noteStandInCall("ORXExposerUI::setImages", double(images.size()));
    images_ = images;
    selected_.clear();
  }
  void selectedImages(std::vector<orx::Image>& list) {
    list.insert(list.end(), selected_.begin(), selected_.end());
  }

  void includeSelected() {}
  void includeAll() {}
  void excludeSelected() {}
  void excludeAll() {}
  void selectAll() {
    selected_ = images_;
    signal_no_selection.emit();
  }
  void deselectAll() {
    selected_.clear();
    signal_no_selection.emit();
  }

 private:
  std::vector<orx::Image> images_, selected_;
  Orx_Tabs* tabs_;
  averageBlendingUI* average_;
  separationBlendingUI* separation_;
  creativeBlendingUI* creative_;
  xDOFBlendingUI* xdof_;
  Fl_Text_Buffer* infoTarget_ = nullptr;
  cmsHTRANSFORM displayTransform_ = nullptr;
  double displayRange_ = 0, minResponse_ = 0, maxResponse_ = 0;
  bool integerInput_ = false;
};
