#include "navigatorUI.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Group.H>

#include "i18n.h"

navigatorUI::navigatorUI(int W, int H, const char* L) : Fl_Double_Window(W, H, L) {
  { navigatorGroup_ = new Fl_Group(0, 0, 600, 420);
    { Fl_Box* o = new Fl_Box(0, 0, 600, 420, _("No images loaded."));
      o->labelsize(12);
    } // Fl_Box* o
    navigatorGroup_->end();
  } // Fl_Group* navigatorGroup_
  { preview_ = new Fl_Box(0, 420, 0, 0);
  } // Fl_Box* preview_
  end();
  resizable(navigatorGroup_);
}

void navigatorUI::attachModules(ORXAlignerUI*, ORXExposerUI*, ORXCompressorUI*) {}

void navigatorUI::setDisplayTransform(cmsHTRANSFORM transform) {
  if (transform) displayTransform_ = transform;
}
