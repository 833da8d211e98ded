#include "ModePanel.h"

#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Scroll.H>

ModePanel::ModePanel(int X, int Y, int W, int H, const char* L) : Fl_Group(X, Y, W, H, L) {
  { layerList = new Fl_Scroll(X, Y, W, H);
    layerList->end();
  } // Fl_Scroll* layerList
  { imagesMenu_ = new Fl_Menu_Button(X, Y, W, H);
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Fl_Menu_Button* imagesMenu_
  end();
}

int ModePanel::rowCount() const { return layerList->children() - 2; }
