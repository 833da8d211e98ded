#include "modules/creativeBlendingUI.h"

#include "modules/Orx_Expose_Layer.h"

creativeBlendingUI::creativeBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  buildStatisticsAndList();
  end();
}

Orx_Expose_Layer* creativeBlendingUI::createRow(const orx::Image& image) { return createPlainRow(image); }

void creativeBlendingUI::resetRows() {
  for (int i = 0; i < rowCount(); ++i) row(i)->setIncluded(true);
}
