#include "modules/creativeBlendingUI.h"

#include "modules/Orx_Expose_Layer.h"

creativeBlendingUI::creativeBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  buildStatisticsAndList();
  end();
}

Orx_Expose_Layer* creativeBlendingUI::createRow(const orx::Image& image) {
  Orx_Group::current(nullptr);
  auto* row = new Orx_Expose_Layer(0, 0, 400, 85);
  row->setImage(image);
  connectRowSignals(row);
  return row;
}

void creativeBlendingUI::resetRows() {
  for (int i = 0; i < rowCount(); ++i) row(i)->setIncluded(true);
}
