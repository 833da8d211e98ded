// Stand-in for the module panels' mode panels until the modules subsystem is built: a row
// list (its rows are the children before its two scroll bars) and an image pop-up menu.
#pragma once
#include <FL/Fl_Group.H>

class Fl_Menu_Button;
class Fl_Scroll;

class ModePanel : public Fl_Group {
 public:
  ModePanel(int X, int Y, int W, int H, const char* L);

  Fl_Scroll* layerList;
  Fl_Menu_Button* imagesMenu() { return imagesMenu_; }
  int rowCount() const;

 private:
  Fl_Menu_Button* imagesMenu_;
};
