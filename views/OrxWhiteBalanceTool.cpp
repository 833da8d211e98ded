#include "OrxWhiteBalanceTool.h"

#include <FL/Fl_Button.H>

#include "i18n.h"

OrxWhiteBalanceTool::OrxWhiteBalanceTool(int X, int Y, int W, int H, const char* L)
    : Fl_Group(X, Y, W, H, L) {
  { pickerButton = new Fl_Button(X + 5, Y + 5, 34, 34);
    pickerButton->type(FL_TOGGLE_BUTTON);
    pickerButton->tooltip(_("White Balance Tool"));
  } // Fl_Button* pickerButton
  { settingsGroup = new Fl_Group(X, Y + 44, 150, 160);
    settingsGroup->end();
  } // Fl_Group* settingsGroup
  end();
}
