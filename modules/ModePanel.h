// Stand-in for the profiling module's mode panel until the profiling panel is built: a row
// list (its rows are the children before its two scroll bars) and an image pop-up menu.
#pragma once
#include "toolkit/Orx_Group.h"

class Orx_Menu_Button;
class OrxWidgetBrowser;

class ModePanel : public Orx_Group {
 public:
  ModePanel(int X, int Y, int W, int H, const char* L);

  OrxWidgetBrowser* layerList;
  Orx_Menu_Button* imagesMenu() { return imagesMenu_; }
  int rowCount() const;

 private:
  Orx_Menu_Button* imagesMenu_;
};
