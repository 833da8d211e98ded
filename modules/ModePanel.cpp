/*
 * Builds the placeholder mode panel: a row list and a pop-up image menu that opens on the right
 * mouse button.
 */
#include "modules/ModePanel.h"

#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/OrxWidgetBrowser.h"

ModePanel::ModePanel(int X, int Y, int W, int H, const char* L) : Orx_Group(X, Y, W, H, L) {
  { layerList = new OrxWidgetBrowser(X, Y, W, H);
    layerList->end();
  } // OrxWidgetBrowser* layerList
  { imagesMenu_ = new Orx_Menu_Button(X, Y, W, H);
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Fl_Menu_Button* imagesMenu_
  end();
}

// The list's last two children are its scroll bars, so they are not counted as rows.
int ModePanel::rowCount() const { return layerList->children() - 2; }
