// Stand-in for a row of the module panels' image lists until the modules subsystem is built.
#pragma once
#include "image/model/Image.h"
#include "toolkit/Orx_Group.h"

class Orx_Check_Button;

class Orx_Image_Layer : public Orx_Group {
 public:
  Orx_Image_Layer(int X, int Y, int W, int H);
  virtual void setIncluded(bool included);

  Orx_Check_Button* includeCheck;
  orx::Image image;
};
