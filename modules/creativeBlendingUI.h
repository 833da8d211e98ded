// Stand-in for the Creative blending panel until it is built: plain exposure rows in the
// shared row list, with the operations the module panel and the shell call.
#pragma once
#include "modules/OrxBlendingPanel.h"

class OrxCurves;

class creativeBlendingUI : public OrxBlendingPanel {
 public:
  creativeBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals() { modal_root = true; }
  Orx_Expose_Layer* createRow(const orx::Image& image) override;
  void updateControls() { updateStatistics(); }
  void resetRows();
  void setDefaults() override;
  void refresh() override {}

  // The settings a project stores, held (the curves in hidden editors) until the real
  // panel shows them.
  int presetCurveIndex() const { return presetCurveIndex_; }
  void setPresetCurveIndex(int index) { presetCurveIndex_ = index; }
  void applyPresetCurves() {}
  int histogramScalingIndex() const { return histogramScalingIndex_; }
  void setHistogramScalingIndex(int index) { histogramScalingIndex_ = index; }
  void applyHistogramScaling() {}
  int curveTab() const { return curveTab_; }
  void setCurveTab(int tab) { curveTab_ = tab; }
  void showCurveOfTab() {}
  OrxCurves* intensityCurve() const { return curves_[0]; }
  OrxCurves* saturationCurve() const { return curves_[1]; }
  OrxCurves* contrastCurve() const { return curves_[2]; }
  void onWhiteBalanceReference(Orx_Expose_Layer*) {}

 private:
  int presetCurveIndex_ = -1;
  int histogramScalingIndex_ = 0;
  int curveTab_ = 0;
  OrxCurves* curves_[3];
};
