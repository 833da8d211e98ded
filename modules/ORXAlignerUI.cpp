/*
 * Assembles the alignment module from a Tripod and a Handheld mode panel behind a tab bar.
 * Construction builds both tabs and modes. connectSignals must then run once: it takes the
 * Handheld tab out, chains each mode's signals to this panel's and selects Tripod. setImages keeps
 * the caller's list and rebuilds both modes' rows darkest first. The include commands follow the
 * active tab, and tripodSources reads the kept list.
 */
#include "modules/ORXAlignerUI.h"

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/HandheldAlignmentUI.h"
#include "modules/Orx_HandheldAlignment_Layer.h"
#include "modules/Orx_TripodAlignment_Layer.h"
#include "modules/TripodAlignmentUI.h"
#include "modules/imageOrder.h"
#include "modules/modeTabs.h"
#include "toolkit/OrxInfoBox.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Tabs.h"
#include "views/OrxImageDisplay.h"

ORXAlignerUI::ORXAlignerUI(int X, int Y, int W, int H, const char* L)
    : OrxModulePanel(W, H, L) {
  { tabs_ = beginTabs();
    tripodTab_ = orx::modeTab(
        _("Tripod"),
        _("Aligns images taken with a tripod. Tripod can correct for slight misalignments "
          "only, hand-held shots should not be fed in here."));
    handheldTab_ = orx::modeTab(_("Handheld"), nullptr);
    // Hidden at once so that it never shows before connectSignals takes it out of the bar.
    handheldTab_->hide();
    tabs_->end();
  } // Orx_Tabs* tabs_
  tripod_ = addMode(new TripodAlignmentUI(0, 25, 416, 485));
  handheld_ = addMode(new HandheldAlignmentUI(0, 25, 416, 485));
  tripod_->show();
  finishBuilding(X, Y);
}

ORXAlignerUI::~ORXAlignerUI() {
  // Once removed from the tabs, the Handheld tab has no parent, so it would otherwise never be
  // deleted. While it is still in the bar, the tabs own it.
  if (!handheldTab_->parent()) delete handheldTab_;
}

void ORXAlignerUI::connectSignals() {
  // Removed first, so that no later tab selection can reach the Handheld mode.
  tabs_->remove(handheldTab_);
  clearSettings();
  // A tab change switches the shown mode and also announces it, because the mode counts as an
  // alignment change.
  tabs_->signal_tab_changed.connect([this](Fl_Widget*) {
    onTabChanged();
    signal_alignment_changed.emit();
  });
  // Handheld has no defaults signal: only Tripod's Defaults reaches signal_defaults.
  handheld_->connectSignals();
  handheld_->signal_alignment_changed.connect(signal_alignment_changed.make_slot());
  handheld_->signal_include_changed.connect(signal_include_changed.make_slot());
  handheld_->signal_selection.connect(signal_selection.make_slot());
  handheld_->signal_no_selection.connect(signal_no_selection.make_slot());
  tripod_->connectSignals();
  tripod_->signal_defaults.connect(signal_defaults.make_slot());
  tripod_->signal_alignment_changed.connect(signal_alignment_changed.make_slot());
  tripod_->signal_include_changed.connect(signal_include_changed.make_slot());
  tripod_->signal_selection.connect(signal_selection.make_slot());
  tripod_->signal_no_selection.connect(signal_no_selection.make_slot());
  // Tripod is selected explicitly, since the tab just removed may have been the selected one.
  tabs_->value(tripodTab_);
  onTabChanged();
}

// Any selected tab other than Handheld counts as Tripod, mode 0.
int ORXAlignerUI::activeMode() const { return tabs_->value() == handheldTab_ ? 1 : 0; }

void ORXAlignerUI::setActiveMode(int mode) {
  // A tab that is no longer in the bar cannot be selected; the only one left then is.
  const bool handheldListed = tabs_->find(handheldTab_) < tabs_->children();
  tabs_->value(mode != 0 && handheldListed ? handheldTab_ : tripodTab_);
  onTabChanged();
}

bool ORXAlignerUI::tripodShown() const { return activeMode() == 0; }

OrxAlignmentPanel* ORXAlignerUI::shownMode() const {
  if (activeMode() == 1) return handheld_;
  return tripod_;
}

void ORXAlignerUI::setDisplayTransform(cmsHTRANSFORM transform) {
  displayTransform_ = transform;
  // A null transform is still stored, so rows that setImages builds later keep their own default
  // transform.
  if (!transform) return;
  for (OrxModePanel* mode : modes())
    for (int i = 0; i < mode->rowCount(); ++i) {
      mode->row(i)->thumbnail->lut.transform = transform;
      mode->row(i)->thumbnail->redraw();
    }
}

namespace {

// Empties the mode's list and fills it with one row per image, top first.
template <class Mode>
void rebuildRows(Mode* mode, const std::vector<orx::Image>& ordered, cmsHTRANSFORM transform,
                 double displayRange) {
  // Cleared and scrolled to the top, so the new rows start at the top of the list.
  OrxWidgetBrowser* list = mode->layerList();
  list->clear();
  list->scroll_to(0, 0);
  for (int k = 0; k < int(ordered.size()); ++k) {
    Orx_Image_Layer* row = mode->makeRow(ordered[std::size_t(k)]);
    if (transform) row->thumbnail->lut.transform = transform;
    row->setThumbnailRange(displayRange);
    // Inserted at index k, so the rows keep the darkest-first order.
    mode->insertRow(row, k);
  }
  // The buttons are updated once all rows are in; refreshRows then sets every row's state.
  mode->updateButtons();
  mode->refreshRows();
}

}  // namespace

void ORXAlignerUI::setImages(const std::vector<orx::Image>& images) {
  // images_ keeps the caller's order while the rows use darkest-first order, so tripodSources
  // indexes follow the given list, not the rows.
  images_ = images;
  const std::vector<orx::Image> ordered = orx::darkestFirst(images);
  // The Handheld rows are rebuilt as well, although its tab is gone, so both modes always hold the
  // same images.
  rebuildRows(handheld_, ordered, displayTransform_, displayRange());
  rebuildRows(tripod_, ordered, displayTransform_, displayRange());
  redraw();
}

int ORXAlignerUI::imageCount() const { return tripod_->rowCount(); }

void ORXAlignerUI::showShifts() { tripod_->showShifts(); }

void ORXAlignerUI::alignTripod() { tripod_->align(); }

std::vector<orx::AlignmentSource> ORXAlignerUI::tripodSources() const {
  std::vector<orx::AlignmentSource> sources;
  for (const orx::Image& image : images_)
    sources.push_back({&image.data->levels, image.data->tripodShiftX, image.data->tripodShiftY});
  return sources;
}

// The two modes have their own include commands: only the Tripod ones report.
void ORXAlignerUI::forward(void (TripodAlignmentUI::*tripodCommand)(),
                           void (HandheldAlignmentUI::*handheldCommand)()) {
  // Mode 0 runs the Tripod command, which reports; anything else runs the Handheld one, which
  // emits nothing.
  if (activeMode() == 0) (tripod_->*tripodCommand)();
  else (handheld_->*handheldCommand)();
}

void ORXAlignerUI::includeAll() {
  forward(&TripodAlignmentUI::includeAll, &HandheldAlignmentUI::includeAll);
}
void ORXAlignerUI::excludeAll() {
  forward(&TripodAlignmentUI::excludeAll, &HandheldAlignmentUI::excludeAll);
}
void ORXAlignerUI::includeSelected() {
  forward(&TripodAlignmentUI::includeSelected, &HandheldAlignmentUI::includeSelected);
}
void ORXAlignerUI::excludeSelected() {
  forward(&TripodAlignmentUI::excludeSelected, &HandheldAlignmentUI::excludeSelected);
}

void ORXAlignerUI::reset() {
  // Handheld's Defaults emits signal_alignment_changed, which is chained to this panel's signal.
  handheld_->onDefaults();
  tripod_->onDefaults();
  // Tripod is selected last, so a reset always shows it.
  tabs_->value(tripodTab_);
  onTabChanged();
}
