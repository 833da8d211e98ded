#include "modules/ORXExposerUI.h"

#include "toolkit/Orx_Tabs.h"

#include "base/i18n.h"

ORXExposerUI::ORXExposerUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  { tabs_ = new Orx_Tabs(X + 5, Y + 5, W - 10, H - 10);
    { average_ = new averageBlendingUI(X + 5, Y + 25, W - 10, H - 30, _("Average"));
    } // averageBlendingUI* average_
    { separation_ = new separationBlendingUI(X + 5, Y + 25, W - 10, H - 30, _("Separation"));
      separation_->hide();
    } // separationBlendingUI* separation_
    { creative_ = new creativeBlendingUI(X + 5, Y + 25, W - 10, H - 30, _("Creative"));
      creative_->hide();
    } // creativeBlendingUI* creative_
    { xdof_ = new xDOFBlendingUI(X + 5, Y + 25, W - 10, H - 30, _("xDOF"));
      xdof_->hide();
    } // xDOFBlendingUI* xdof_
    tabs_->end();
  } // Orx_Tabs* tabs_
}

void ORXExposerUI::connectSignals() {}

int ORXExposerUI::activeMode() const {
  Fl_Widget* shown = tabs_->value();
  if (shown == separation_) return 1;
  if (shown == creative_) return 2;
  if (shown == xdof_) return 3;
  return 0;
}
