#include "views/navigatorUI.h"

#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Group.h"
#include "base/i18n.h"

navigatorUI::navigatorUI(int W, int H, const char* L) : JoinedVisibilityWindow(W, H, L) {
  { navigatorGroup_ = new Orx_Group(0, 0, 600, 420);
    { Orx_Box* o = new Orx_Box(0, 0, 600, 420, _("No images loaded."));
      o->labelsize(12);
    } // Orx_Box* o
    navigatorGroup_->end();
  } // Orx_Group* navigatorGroup_
  { preview_ = new Orx_Box(0, 420, 0, 0);
  } // Orx_Box* preview_
  end();
  resizable(navigatorGroup_);
}

void navigatorUI::attachModules(ORXAlignerUI*, ORXExposerUI*, ORXCompressorUI*) {}

void navigatorUI::setDisplayTransform(cmsHTRANSFORM transform) {
  orx::noteStandInCall("navigatorUI::setDisplayTransform", transform);
  if (transform) displayTransform_ = transform;
}
