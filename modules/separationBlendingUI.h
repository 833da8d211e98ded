// Stand-in for the Separation blending panel until it is built: plain exposure rows in the
// shared row list, with the operations the module panel and the shell call.
#pragma once
#include "modules/OrxBlendingPanel.h"

class Orx_Light_Button;

class separationBlendingUI : public OrxBlendingPanel {
 public:
  separationBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_anchor_changed;

  void connectSignals();
  Orx_Expose_Layer* createRow(const orx::Image& image) override;
  void updateControls() { updateStatistics(); }
  void resetRows();
  void setDefaults() override { resetRows(); }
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
  Orx_Light_Button* separationMaskButton;

 private:
  bool exifAllowed_ = false;
};
