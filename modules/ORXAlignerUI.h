// Stand-in for the alignment panel until the modules subsystem is built.
#pragma once
#include <lcms2.h>
#include <sigc++/signal.h>

#include <vector>

#include "modules/ModePanel.h"
#include "toolkit/Orx_Group.h"
#include "base/standInLog.h"
#include "image/model/Image.h"
#include "views/navigatorPanels.h"

class Orx_Tabs;
class Fl_Text_Buffer;

class TripodAlignmentUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
  bool shiftsChanged() const { return shiftsChanged_; }
  void setShiftsChanged(bool changed) { shiftsChanged_ = changed; }

 private:
  bool shiftsChanged_ = false;
};

class HandheldAlignmentUI : public ModePanel {
 public:
  using ModePanel::ModePanel;
};

class ORXAlignerUI : public Orx_Group, public NavigatorAligner {
 public:
  ORXAlignerUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_alignment_changed;
  sigc::signal<void> signal_defaults;
  sigc::signal<void> signal_include_changed;
  sigc::signal<void> signal_selection;
  sigc::signal<void> signal_no_selection;

  void connectSignals();
  sigc::signal<void>& alignmentChangedSignal() override { return signal_alignment_changed; }
  int previewLevels() const override { return previewLevels_; }
  void setPreviewLevels(int levels) override { previewLevels_ = levels; }
  int minimumPreviewLevels() const override { return 1; }
  bool tripodShown() const override { return activeMode() == 0; }
  std::vector<orx::AlignmentSource> tripodSources() const override;
  TripodAlignmentUI* tripod() { return tripod_; }
  HandheldAlignmentUI* handheld() { return handheld_; }
  int activeMode() const;  // 0 tripod, 1 handheld
  ModePanel* visibleList();  // the row list of the tab shown
  int imageCount() const { return tripod_->rowCount(); }

  void setInfoTarget(Fl_Text_Buffer* buffer) { infoTarget_ = buffer; }
  void showShifts();
  // Holds the list; with no rows to pick from, Select all selects every held image.
  void setImages(std::vector<orx::Image>& images) {
    orx::noteStandInCall("ORXAlignerUI::setImages", double(images.size()));
    images_ = images;
    selected_.clear();
  }
  void selectedImages(std::vector<orx::Image>& list) {
    list.insert(list.end(), selected_.begin(), selected_.end());
  }
  void setDisplayTransform(cmsHTRANSFORM transform) {
    orx::noteStandInCall("ORXAlignerUI::setDisplayTransform", transform);
    displayTransform_ = transform;
  }
  void setDisplayRange(double range) {
    orx::noteStandInCall("ORXAlignerUI::setDisplayRange", range);
    displayRange_ = range;
  }
  void setMinResponse(double value) {
    orx::noteStandInCall("ORXAlignerUI::setMinResponse", value);
    minResponse_ = value;
  }
  void setMaxResponse(double value) {
    orx::noteStandInCall("ORXAlignerUI::setMaxResponse", value);
    maxResponse_ = value;
  }
  double minResponse() const { return minResponse_; }

  void includeSelected();
  void includeAll();
  void excludeSelected();
  void excludeAll();
  void selectAll();
  void deselectAll();

 private:
  std::vector<orx::Image> images_, selected_;
  Orx_Tabs* tabs_;
  TripodAlignmentUI* tripod_;
  HandheldAlignmentUI* handheld_;
  Fl_Text_Buffer* infoTarget_ = nullptr;
  cmsHTRANSFORM displayTransform_ = nullptr;
  double displayRange_ = 0, minResponse_ = 0, maxResponse_ = 0;
  int previewLevels_ = 0;
};
