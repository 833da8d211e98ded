#include "ModePanel.h"

#include "Orx_Menu_Button.h"
#include "OrxWidgetBrowser.h"
#include "menuShortcut.h"

namespace {

// Shortcuts pick only visible entries: the shared table hides entries that share one.
class ImagesMenu : public Orx_Menu_Button {
 public:
  using Orx_Menu_Button::Orx_Menu_Button;
  int handle(int event) override {
    if (event != FL_SHORTCUT || !menu()) return Orx_Menu_Button::handle(event);
    const Fl_Menu_Item* item = orx::visibleShortcutItem(menu());
    if (item) picked(item);
    return item != nullptr;
  }
};

}  // namespace

ModePanel::ModePanel(int X, int Y, int W, int H, const char* L) : Orx_Group(X, Y, W, H, L) {
  { layerList = new OrxWidgetBrowser(X, Y, W, H);
    layerList->end();
  } // OrxWidgetBrowser* layerList
  { imagesMenu_ = new ImagesMenu(X, Y, W, H);
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Fl_Menu_Button* imagesMenu_
  end();
}

int ModePanel::rowCount() const { return layerList->children() - 2; }
