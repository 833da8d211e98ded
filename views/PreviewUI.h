// The widgets of the zoomable preview page of the Navigator: the scroll canvas with its
// thumbnail over the top-left corner, the zoom row and the pixel read-out row.
#pragma once
#include "toolkit/Orx_Group.h"

class OrxImageNavigator;
class OrxImageScroll;
class Orx_Button;
class Orx_Output;
class Orx_Slider;
class Orx_Value_Output;

class PreviewUI : public Orx_Group {
 public:
  PreviewUI(int X, int Y, int W, int H, const char* L = nullptr);

  Orx_Group* canvasGroup;
  OrxImageScroll* scroll;
  OrxImageNavigator* thumbnail;
  Orx_Group* zoomGroup;
  Orx_Button* zoomButton;
  Orx_Slider* scaleSlider;  // steps: 1 is 400 %, 2 is 200 %, v >= 3 is 100 / (v - 2) %
  Orx_Value_Output* percentOutput;
  Orx_Group* readoutGroup;
  Orx_Output* redOutput;
  Orx_Output* greenOutput;
  Orx_Output* blueOutput;
  Orx_Output* xOutput;
  Orx_Output* yOutput;
};
