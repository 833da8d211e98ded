#include "modules/creativeBlendingUI.h"

#include "modules/Orx_Expose_Layer.h"
#include "plot/OrxCurves.h"

creativeBlendingUI::creativeBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  buildStatisticsAndList();
  for (OrxCurves*& curve : curves_) {
    curve = new OrxCurves(X, Y, 200, 100);
    curve->hide();
  }
  end();
}

void creativeBlendingUI::setDefaults() {
  resetRows();
  presetCurveIndex_ = -1;
  histogramScalingIndex_ = 0;
  curveTab_ = 0;
  for (OrxCurves* curve : curves_) curve->setPreset(1);
}

Orx_Expose_Layer* creativeBlendingUI::createRow(const orx::Image& image) { return createPlainRow(image); }

void creativeBlendingUI::resetRows() {
  for (int i = 0; i < rowCount(); ++i) row(i)->setIncluded(true);
}
