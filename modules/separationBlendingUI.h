// Stand-in for the Separation blending panel until it is built: plain exposure rows in the
// shared row list, with the operations the module panel and the shell call.
#pragma once
#include "modules/OrxBlendingPanel.h"

#include <set>

class Orx_Light_Button;

class separationBlendingUI : public OrxBlendingPanel {
 public:
  separationBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_anchor_changed;

  void connectSignals();
  Orx_Expose_Layer* createRow(const orx::Image& image) override;
  void updateControls() { updateStatistics(); }
  void resetRows();
  void setDefaults() override;
  void refresh() override {}
  void recomputeExposures(const Orx_Expose_Layer* preferred = nullptr);
  // The exposure source the shell sets with each parameter set: Auto, and Exif for camera
  // raw input.
  void forceAutoExposure() { exifAllowed_ = false; }
  void enableExif() { exifAllowed_ = true; }
  bool exifAllowed() const { return exifAllowed_; }
  // The "Separation Mask" switch: off, and inactive until the mask kernels come with the
  // real panel; closing a project turns it off.
  bool separationMask() const;

  // The settings a project stores, held as plain values until the real panel shows them.
  bool isAutoExposure() const { return autoExposure_; }
  void selectAutoExposure() { autoExposure_ = true; }
  void selectExifExposure() { autoExposure_ = false; }
  double transitionRange() const { return transitionRange_; }
  void setTransitionRange(double v) { transitionRange_ = v; }
  double anchorOpacity() const { return anchorOpacity_; }
  void setAnchorOpacity(double v) { anchorOpacity_ = v; }
  double noiseSuppression() const { return noiseSuppression_; }
  void setNoiseSuppression(double v) { noiseSuppression_ = v; }
  // A row's Anchor toggle.
  bool isAnchor(const Orx_Expose_Layer* row) const { return anchors_.count(row) != 0; }
  void setAnchor(const Orx_Expose_Layer* row, bool on);
  // The real panel's reactions to a row's loaded values; nothing to update here yet.
  void onWhiteBalanceReference(Orx_Expose_Layer*) {}
  void onAnchorToggled(Orx_Expose_Layer*) {}
  void onSeparationSliderMoved(Orx_Expose_Layer*) {}
  Orx_Light_Button* separationMaskButton;

 private:
  bool exifAllowed_ = false;
  bool autoExposure_ = true;
  double transitionRange_ = 0;
  double anchorOpacity_ = 0;
  double noiseSuppression_ = 0;
  std::set<const Orx_Expose_Layer*> anchors_;
};
