#include "modules/ORXAlignerUI.h"

#include "image/model/ImageData.h"
#include "toolkit/Orx_Tabs.h"

#include "base/i18n.h"

ORXAlignerUI::ORXAlignerUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  box(FL_FLAT_BOX);
  { tabs_ = new Orx_Tabs(X + 5, Y + 5, W - 10, H - 10);
    { tripod_ = new TripodAlignmentUI(X + 5, Y + 25, W - 10, H - 30, _("Tripod"));
    } // TripodAlignmentUI* tripod_
    { handheld_ = new HandheldAlignmentUI(X + 5, Y + 25, W - 10, H - 30, _("Handheld"));
      handheld_->hide();
    } // HandheldAlignmentUI* handheld_
    tabs_->end();
  } // Orx_Tabs* tabs_
  end();
}

void ORXAlignerUI::connectSignals() {}

int ORXAlignerUI::activeMode() const { return tabs_->value() == handheld_ ? 1 : 0; }

ModePanel* ORXAlignerUI::visibleList() {
  return tabs_->value() == handheld_ ? static_cast<ModePanel*>(handheld_) : tripod_;
}

void ORXAlignerUI::showShifts() {}

std::vector<orx::AlignmentSource> ORXAlignerUI::tripodSources() const {
  std::vector<orx::AlignmentSource> sources;
  for (const orx::Image& image : images_)
    sources.push_back({&image.data->levels, image.data->tripodShiftX, image.data->tripodShiftY});
  return sources;
}

// Without rows there is nothing to include, exclude or select.
void ORXAlignerUI::includeSelected() {}
void ORXAlignerUI::includeAll() {}
void ORXAlignerUI::excludeSelected() {}
void ORXAlignerUI::excludeAll() {}
void ORXAlignerUI::selectAll() {
  selected_ = images_;
  signal_no_selection.emit();
}
void ORXAlignerUI::deselectAll() {
  selected_.clear();
  signal_no_selection.emit();
}
