// Stand-in for the white-balance picker until the views subsystem's tool is built: the
// picker button and the settings group that the Tools window takes in, the picker overlay
// and what the Navigator binds to it.
#pragma once
#include <sigc++/signal.h>

#include <vector>

#include "engine/pyramid/PyramidPreviewImage.h"
#include "toolkit/Orx_Group.h"

class Orx_Toggle_Button;
class OrxXYReader;

class OrxWhiteBalanceTool : public Orx_Group {
 public:
  OrxWhiteBalanceTool(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_changed;
  Orx_Toggle_Button* pickerButton;  // 34 x 34 toggle at 5, 5
  Orx_Group* settingsGroup;  // 0, 44, 150 x 160
  OrxXYReader* picker;       // 0, 20, 300 x 200, inactive until the picker button is on
  std::vector<orx::PyramidPreviewImage<orx::FloatRgb>>* pyramid = nullptr;  // not owned
  int orientation = 1;
};
