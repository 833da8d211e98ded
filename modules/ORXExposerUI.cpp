#include "modules/ORXExposerUI.h"

#include "toolkit/Orx_Tabs.h"

#include "base/i18n.h"

ORXExposerUI::ORXExposerUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  box(FL_FLAT_BOX);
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
  end();
}

void ORXExposerUI::connectSignals() {}

int ORXExposerUI::activeMode() const {
  Fl_Widget* shown = tabs_->value();
  if (shown == separation_) return 1;
  if (shown == creative_) return 2;
  if (shown == xdof_) return 3;
  return 0;
}

ModePanel* ORXExposerUI::visibleList() {
  Fl_Widget* shown = tabs_->value();
  if (shown == separation_) return separation_;
  if (shown == creative_) return creative_;
  if (shown == xdof_) return xdof_;
  return average_;
}

void ORXExposerUI::refreshVisibleList() {
  Fl_Widget* shown = tabs_->value();
  if (shown == separation_) separation_->refresh();
  else if (shown == creative_) creative_->refresh();
  else if (shown == xdof_) xdof_->refresh();
  else average_->refresh();
}
