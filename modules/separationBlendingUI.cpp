#include "modules/separationBlendingUI.h"

#include "modules/Orx_Expose_Layer.h"

separationBlendingUI::separationBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  buildStatisticsAndList();
  end();
}

void separationBlendingUI::connectSignals() { modal_root = true; }

Orx_Expose_Layer* separationBlendingUI::createRow(const orx::Image& image) { return createPlainRow(image); }

void separationBlendingUI::resetRows() {
  for (int i = 0; i < rowCount(); ++i) row(i)->setIncluded(true);
}

void separationBlendingUI::recomputeExposures(const Orx_Expose_Layer* preferred) {
  orx::ExposureRows rows = includedRows();
  orx::estimateExposureAuto(rows, preferred, 0.1);
}
