// The mode panel of the "xDOF" tab, for differently focused photographs. It lists its rows
// with the merged statistics and computes nothing; the module panel keeps it filled but
// takes its tab out of the tab bar.
#pragma once
#include "modules/OrxBlendingPanel.h"

class Orx_Button;

class xDOFBlendingUI : public OrxBlendingPanel {
 public:
  xDOFBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~xDOFBlendingUI() override;

  void connectSignals();
  Orx_Expose_Layer* createRow(const orx::Image& image) override;
  void updateControls();
  // Every row included, its histogram on a linear axis over its own green range.
  void resetRows();
  void setDefaults() override { resetRows(); }
  void refresh() override {}

  Orx_Button* defaultsButton;
};
