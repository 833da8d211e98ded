// Stand-in for the Creative blending panel until it is built: plain exposure rows in the
// shared row list, with the operations the module panel and the shell call.
#pragma once
#include "modules/OrxBlendingPanel.h"

class creativeBlendingUI : public OrxBlendingPanel {
 public:
  creativeBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals() { modal_root = true; }
  Orx_Expose_Layer* createRow(const orx::Image& image) override;
  void updateControls() { updateStatistics(); }
  void resetRows();
  void setDefaults() override { resetRows(); }
  void refresh() override {}
};
