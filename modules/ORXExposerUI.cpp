/*
 * Builds the HDR creation panel: a tab strip with one tab per blending mode, and four mode panels
 * beneath it that share one area. The active mode is read from whichever tab the strip holds, and
 * visibleMode maps it to its panel. Layer queries, image-menu commands and merged statistics all
 * go to that panel. connectSignals must run once after construction; it takes the xDOF tab out of
 * the strip, re-emits every mode's signals as this panel's and selects Average. setImages keeps
 * the caller's list as the identity order and fills every mode with rows, darkest image first.
 */
#include "modules/ORXExposerUI.h"

#include <FL/Fl.H>

#include <algorithm>
#include <memory>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "image/model/pixelEncoding.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/averageBlendingUI.h"
#include "modules/imageOrder.h"
#include "modules/creativeBlendingUI.h"
#include "modules/exposureEstimation.h"
#include "modules/modeTabs.h"
#include "modules/separationBlendingUI.h"
#include "modules/xDOFBlendingUI.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/OrxInfoBox.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/redrawRequests.h"
#include "views/OrxImageDisplay.h"

ORXExposerUI::ORXExposerUI(int X, int Y, int W, int H, const char* L)
    : OrxModulePanel(W, H, L) {
  { tabs_ = beginTabs();
    averageTab_ = orx::modeTab(
        _("Average"),
        _("The Average blending method is optimised for static scenes, i.e. scenes without "
          "moving objects.  Average calculates the HDR image as a weighted sum of the source "
          "images. This is simple and works automatic but has the drawback of producing "
          "'ghosts'. Moving object handling is not possible."));
    separationTab_ = orx::modeTab(
        _("Separation"),
        _("Separation blending allows to handle moving objects. Each pixel in the resulting "
          "HDR image is taken exactly from one source image. Use the separation sliders to "
          "separate pixels by intensity. Use the anchor image functionality to maximize usage "
          "of an image weighting object separation against noise."));
    creativeTab_ = orx::modeTab(
        _("Creative"),
        _("Creative merges virtually any kind of imagery and provides you extensive control "
          "over the HDR creation process."));
    xdofTab_ = orx::modeTab(
        _("xDOF"),
        _("xDOF combines differently focused photos to an image with extended depth of field."));
    // The xDOF tab cannot be picked; connectSignals later takes it out of the strip altogether.
    xdofTab_->deactivate();
    tabs_->end();
  } // Orx_Tabs* tabs_
  // Every mode panel sits below the 25-pixel tab strip, in the same 416 x 485 area, so only the
  // shown one is seen.
  average_ = addMode(new averageBlendingUI(0, 25, 416, 485));
  separation_ = addMode(new separationBlendingUI(0, 25, 416, 485));
  creative_ = addMode(new creativeBlendingUI(0, 25, 416, 485));
  xdof_ = addMode(new xDOFBlendingUI(0, 25, 416, 485));
  // Average is shown at build time; connectSignals then selects its tab to match.
  average_->show();
  finishBuilding(X, Y);
}

ORXExposerUI::~ORXExposerUI() {
  // Once connectSignals has removed the tab it has no parent and nothing else frees it. While it
  // still sits in the strip, its deletion is left to the parent.
  if (!xdofTab_->parent()) delete xdofTab_;
}

// Signal wiring and every broadcast to the modes follow this order.
std::vector<OrxBlendingPanel*> ORXExposerUI::blendingModes() const {
  return {separation_, average_, creative_, xdof_};
}

void ORXExposerUI::connectSignals() {
  tabs_->remove(xdofTab_);
  clearSettings();
  // The shown panel is brought in line first, so listeners to signal_mode_changed already see the
  // new mode through visibleMode.
  tabs_->signal_tab_changed.connect([this](Fl_Widget*) {
    onTabChanged();
    signal_mode_changed.emit();
  });
  separation_->connectSignals();
  // Only Separation has anchor settings, so only its anchor signal is forwarded.
  separation_->signal_anchor_changed.connect(signal_anchor_changed.make_slot());
  average_->connectSignals();
  creative_->connectSignals();
  xdof_->connectSignals();
  // The four signals every mode has are re-emitted unchanged, whichever mode sent them.
  for (OrxBlendingPanel* mode : blendingModes()) {
    mode->signal_changed.connect(signal_changed.make_slot());
    mode->signal_selection.connect(signal_selection.make_slot());
    mode->signal_no_selection.connect(signal_no_selection.make_slot());
    mode->signal_include_changed.connect(signal_include_changed.make_slot());
  }
  // The tab is set directly here, so onTabChanged is called to show the matching panel.
  tabs_->value(averageTab_);
  onTabChanged();
}

// Any tab other than the three known ones, including no tab at all, counts as xDOF.
int ORXExposerUI::activeMode() const {
  const Fl_Widget* tab = tabs_->value();
  if (tab == separationTab_) return orx::blendSeparationMode;
  if (tab == averageTab_) return orx::blendAverageMode;
  if (tab == creativeTab_) return orx::blendCreativeMode;
  return orx::blendXdofMode;
}

void ORXExposerUI::setActiveMode(int mode) {
  // The array is indexed by mode, which needs Average 0, Separation 1 and Creative 2. For example,
  // setActiveMode(1) selects separationTab_, while 3 fails the range check and changes nothing.
  Orx_Group* tabs[] = {averageTab_, separationTab_, creativeTab_};
  if (mode < orx::blendAverageMode || mode > orx::blendCreativeMode) return;
  tabs_->value(tabs[mode]);
  onTabChanged();
}

// The default case covers xDOF and anything activeMode cannot place.
OrxBlendingPanel* ORXExposerUI::visibleMode() const {
  switch (activeMode()) {
    case orx::blendAverageMode: return average_;
    case orx::blendSeparationMode: return separation_;
    case orx::blendCreativeMode: return creative_;
    default: return xdof_;
  }
}

OrxModePanel* ORXExposerUI::shownMode() const { return visibleMode(); }

void ORXExposerUI::setIntegerInput(int integer) {
  integerInput_ = integer;
  for (OrxBlendingPanel* mode : blendingModes()) mode->setIntegerInput(integer);
}

// This walks modes() and reaches every row's thumbnail. Unlike setImages, it also passes a null
// transform on.
void ORXExposerUI::setDisplayTransform(cmsHTRANSFORM transform) {
  displayTransform_ = transform;
  for (OrxModePanel* mode : modes())
    for (int i = 0; i < mode->rowCount(); ++i) {
      mode->row(i)->thumbnail->lut.transform = transform;
      mode->row(i)->thumbnail->redraw();
    }
}

void ORXExposerUI::setImages(const std::vector<orx::Image>& images) {
  // The caller's order is kept because shownRows and the settings count identities as positions in
  // this list; only the rows are sorted.
  images_ = images;
  const std::vector<orx::Image> ordered = orx::darkestFirst(images);
  for (OrxBlendingPanel* mode : blendingModes()) {
    OrxWidgetBrowser* list = mode->layerList();
    // The old rows go, and the list is scrolled back to the top before refilling.
    list->clear();
    list->scroll_to(0, 0);
    for (int k = 0; k < int(ordered.size()); ++k) {
      Orx_Expose_Layer* row = mode->createRow(ordered[size_t(k)]);
      // A null transform leaves the new thumbnail's own default in place.
      if (displayTransform_) row->thumbnail->lut.transform = displayTransform_;
      row->setThumbnailRange(displayRange());
      // The histogram reads straight from the image data's histogram for the row's current
      // channel.
      row->histogramDisplay->source = &row->image.data->histograms[row->currentChannel];
      mode->insertRow(row, k);
    }
  }
  // Each mode's controls and rows are reset only after all four modes hold their new rows.
  separation_->updateControls();
  separation_->resetRows();
  average_->updateControls();
  average_->resetRows();
  creative_->updateControls();
  creative_->resetRows();
  xdof_->updateControls();
  xdof_->resetRows();
  redraw();
}

// Every mode gets one row per image, so Average's row count is the image count.
int ORXExposerUI::imageCount() const { return average_->rowCount(); }

// Both sizes come from the last pyramid level of the first row's image. They are 0 when there are
// no rows or no levels.
int ORXExposerUI::imageWidth() const {
  if (average_->rowCount() == 0) return 0;
  const auto& levels = average_->row(0)->imageData().levels;
  return levels.empty() ? 0 : levels.back().levelSize.x;
}

int ORXExposerUI::imageHeight() const {
  if (average_->rowCount() == 0) return 0;
  const auto& levels = average_->row(0)->imageData().levels;
  return levels.empty() ? 0 : levels.back().levelSize.y;
}

int ORXExposerUI::layerCount() const { return visibleMode()->rowCount(); }

const orx::Image& ORXExposerUI::layerImage(int row) const { return visibleMode()->row(row)->image; }

// Only Separation and Average recompute exposures.
void ORXExposerUI::recomputeExposures() {
  separation_->recomputeExposures();
  average_->recomputeExposures();
}

void ORXExposerUI::includeAll() { visibleMode()->includeAll(); }
void ORXExposerUI::excludeAll() { visibleMode()->excludeAll(); }
void ORXExposerUI::includeSelected() { visibleMode()->includeSelected(); }
void ORXExposerUI::excludeSelected() { visibleMode()->excludeSelected(); }

// The shown panel is found through widgets, so a worker's statistics wait for the GUI thread.
void ORXExposerUI::showMergedStatistics(const orx::MergedStatistics& statistics) {
  if (orx::isGuiThread()) {
    // xDOF has no statistics display to fill, so statistics are dropped while it is active.
    if (activeMode() != orx::blendXdofMode) visibleMode()->applyMergedStatistics(statistics);
    return;
  }
  // The statistics are copied into a heap block, because the callback runs later on the GUI
  // thread. The unique_ptr frees the block after re-entering this method, which then takes the
  // first branch.
  struct Delivery {
    ORXExposerUI* panel;
    orx::MergedStatistics statistics;
  };
  Fl::awake(
      [](void* data) {
        std::unique_ptr<Delivery> d(static_cast<Delivery*>(data));
        d->panel->showMergedStatistics(d->statistics);
      },
      new Delivery{this, statistics});
}

std::vector<int> ORXExposerUI::shownRows() const {
  std::vector<int> rows;
  const OrxBlendingPanel* mode = visibleMode();
  for (int i = 0; i < mode->rowCount(); ++i) {
    const Orx_Expose_Layer* row = mode->row(i);
    // Hidden rows are skipped, and a row whose image is not in images_ (identity -1) is dropped.
    if (!row->visible()) continue;
    const int identity = OrxBlendingPanel::identityOf(*row, images_);
    if (identity >= 0) rows.push_back(identity);
  }
  return rows;
}

// Each settings call hands the mode images_, the list that identities are counted in.
orx::AverageSettings ORXExposerUI::averageSettings() const {
  return average_->averageSettings(images_);
}

orx::CreativeSettings ORXExposerUI::creativeSettings() const {
  return creative_->creativeSettings(images_);
}

orx::SeparationSettings ORXExposerUI::separationSettings() const {
  return separation_->separationSettings(images_);
}

bool ORXExposerUI::separationMaskShown() const {
  // A mask counts only while the Separation tab is active, whatever the Separation panel holds.
  return activeMode() == orx::blendSeparationMode && separation_->separationMask();
}

int ORXExposerUI::minimumPreviewLevels() const {
  switch (activeMode()) {
    case orx::blendCreativeMode: return orx::pyramidFromReference;
    case orx::blendSeparationMode: {
      // The first anchored row is enough to need the reference-size pyramid. With no anchor, one
      // level is enough.
      for (int i = 0; i < separation_->rowCount(); ++i)
        if (separation_->isAnchor(separation_->row(i))) return orx::pyramidFromReference;
      return orx::pyramidOneLevel;
    }
    default: return orx::pyramidOneLevel;
  }
}

void ORXExposerUI::publishValueRange(orx::SceneState& scene) {
  // Only the visible mode's included rows count toward the range.
  orx::publishValueRange(visibleMode()->includedRows(), scene);
}

void ORXExposerUI::reset() {
  separation_->setDefaults();
  average_->setDefaults();
  creative_->setDefaults();
  xdof_->setDefaults();
  tabs_->value(averageTab_);
  onTabChanged();
}
