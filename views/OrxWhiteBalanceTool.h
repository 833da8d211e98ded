// Stand-in for the white-balance picker until the views subsystem is built: the picker
// button and the settings group that the Tools window takes in.
#pragma once
#include "toolkit/Orx_Group.h"

class Orx_Toggle_Button;

class OrxWhiteBalanceTool : public Orx_Group {
 public:
  OrxWhiteBalanceTool(int X, int Y, int W, int H, const char* L = nullptr);

  Orx_Toggle_Button* pickerButton;  // 34 x 34 toggle at 5, 5
  Orx_Group* settingsGroup;  // 0, 44, 150 x 160
};
