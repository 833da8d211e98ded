// Stand-in for a row of the module panels' image lists until the modules subsystem is built.
#pragma once
#include <FL/Fl_Group.H>

class Fl_Check_Button;

class Orx_Image_Layer : public Fl_Group {
 public:
  Orx_Image_Layer(int X, int Y, int W, int H);
  virtual void setIncluded(bool included);

  Fl_Check_Button* includeCheck;
};
