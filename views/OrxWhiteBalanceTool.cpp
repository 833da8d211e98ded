#include "views/OrxWhiteBalanceTool.h"

#include "toolkit/Orx_Toggle_Button.h"
#include "views/OrxXYReader.h"
#include "base/i18n.h"

OrxWhiteBalanceTool::OrxWhiteBalanceTool(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  { pickerButton = new Orx_Toggle_Button(X + 5, Y + 5, 34, 34);
    pickerButton->tooltip(_("White Balance Tool"));
  } // Orx_Toggle_Button* pickerButton
  { settingsGroup = new Orx_Group(X, Y + 44, 150, 160);
    settingsGroup->end();
  } // Orx_Group* settingsGroup
  { picker = new OrxXYReader(X, Y + 20, 300, 200);
    picker->deactivate();
  } // OrxXYReader* picker
  end();
}
