#include "modules/ORXExposerUI.h"

#include <FL/Fl.H>

#include <algorithm>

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
#include "views/OrxImageDisplay.h"

ORXExposerUI::ORXExposerUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(0, 0, W, H, L) {
  { tabs_ = new Orx_Tabs(0, 0, 416, 30);
    tabs_->selection_color(12);
    tabs_->labelsize(12);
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
    xdofTab_->deactivate();
    tabs_->end();
  } // Orx_Tabs* tabs_
  average_ = orx::modePanel(new averageBlendingUI(0, 25, 416, 485));
  separation_ = orx::modePanel(new separationBlendingUI(0, 25, 416, 485));
  creative_ = orx::modePanel(new creativeBlendingUI(0, 25, 416, 485));
  xdof_ = orx::modePanel(new xDOFBlendingUI(0, 25, 416, 485));
  average_->show();
  { Orx_Box* o = new Orx_Box(405, 506, 1, 1);
    o->hide();
    resizable(o);
  } // Orx_Box* resize anchor
  end();
  position(X, Y);
}

ORXExposerUI::~ORXExposerUI() {
  if (!xdofTab_->parent()) delete xdofTab_;
}

std::vector<OrxBlendingPanel*> ORXExposerUI::modes() const {
  return {separation_, average_, creative_, xdof_};
}

void ORXExposerUI::connectSignals() {
  tabs_->remove(xdofTab_);
  displayTransform_ = nullptr;
  displayRange_ = minResponse_ = maxResponse_ = 0;
  tabs_->signal_tab_changed.connect([this](Fl_Widget*) {
    onTabChanged();
    signal_mode_changed.emit();
  });
  separation_->connectSignals();
  separation_->signal_anchor_changed.connect(signal_anchor_changed.make_slot());
  average_->connectSignals();
  creative_->connectSignals();
  xdof_->connectSignals();
  for (OrxBlendingPanel* mode : modes()) {
    mode->signal_changed.connect(signal_changed.make_slot());
    mode->signal_selection.connect(signal_selection.make_slot());
    mode->signal_no_selection.connect(signal_no_selection.make_slot());
    mode->signal_include_changed.connect(signal_include_changed.make_slot());
  }
  tabs_->value(averageTab_);
  onTabChanged();
}

void ORXExposerUI::onTabChanged() {
  for (OrxBlendingPanel* mode : modes()) mode->hide();
  visibleMode()->show();
}

int ORXExposerUI::activeMode() const {
  const Fl_Widget* tab = tabs_->value();
  if (tab == separationTab_) return 1;
  if (tab == averageTab_) return 0;
  if (tab == creativeTab_) return 2;
  return 3;
}

void ORXExposerUI::setActiveMode(int mode) {
  Orx_Group* tabs[] = {averageTab_, separationTab_, creativeTab_};
  if (mode < 0 || mode > 2) return;
  tabs_->value(tabs[mode]);
  onTabChanged();
}

OrxBlendingPanel* ORXExposerUI::visibleMode() const {
  switch (activeMode()) {
    case 0: return average_;
    case 1: return separation_;
    case 2: return creative_;
    default: return xdof_;
  }
}

OrxWidgetBrowser* ORXExposerUI::visibleLayerList() const { return visibleMode()->layerList(); }

void ORXExposerUI::setMinResponse(double value) {
  minResponse_ = value;
  for (OrxBlendingPanel* mode : modes()) mode->setMinResponse(value);
}

void ORXExposerUI::setMaxResponse(double value) {
  maxResponse_ = value;
  for (OrxBlendingPanel* mode : modes()) mode->setMaxResponse(value);
}

void ORXExposerUI::setIntegerInput(int integer) {
  integerInput_ = integer;
  for (OrxBlendingPanel* mode : modes()) mode->setIntegerInput(integer);
}

void ORXExposerUI::setDisplayRange(double ev) {
  displayRange_ = ev;
  for (OrxBlendingPanel* mode : modes()) mode->setDisplayRange(ev);
}

void ORXExposerUI::setDisplayTransform(cmsHTRANSFORM transform) {
  displayTransform_ = transform;
  for (OrxBlendingPanel* mode : modes())
    for (int i = 0; i < mode->rowCount(); ++i) {
      mode->row(i)->thumbnail->lut.transform = transform;
      mode->row(i)->thumbnail->redraw();
    }
}

void ORXExposerUI::setInfoTarget(Fl_Text_Buffer* buffer) {
  for (OrxBlendingPanel* mode : modes())
    for (int i = 0; i < mode->rowCount(); ++i) mode->row(i)->infoBox->textBuffer = buffer;
}

void ORXExposerUI::setImages(const std::vector<orx::Image>& images) {
  const std::vector<orx::Image> ordered = orx::darkestFirst(images);
  for (OrxBlendingPanel* mode : modes()) {
    OrxWidgetBrowser* list = mode->layerList();
    list->clear();
    list->scroll_to(0, 0);
    for (int k = 0; k < int(ordered.size()); ++k) {
      Orx_Expose_Layer* row = mode->createRow(ordered[size_t(k)]);
      if (displayTransform_) row->thumbnail->lut.transform = displayTransform_;
      row->setThumbnailRange(displayRange_);
      row->histogramDisplay->source = &row->image.data->histograms[row->currentChannel];
      mode->insertRow(row, k);
    }
  }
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

int ORXExposerUI::imageCount() const { return average_->rowCount(); }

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

void ORXExposerUI::selectedImages(std::vector<orx::Image>& images) const {
  const OrxBlendingPanel* mode = visibleMode();
  for (int i = mode->rowCount() - 1; i >= 0; --i)
    if (mode->row(i)->selected) images.push_back(mode->row(i)->image);
}

void ORXExposerUI::recomputeExposures() {
  separation_->recomputeExposures();
  average_->recomputeExposures();
}

void ORXExposerUI::selectAll() { visibleMode()->selectAll(); }
void ORXExposerUI::deselectAll() { visibleMode()->deselectAll(); }
void ORXExposerUI::includeAll() { visibleMode()->includeAll(); }
void ORXExposerUI::excludeAll() { visibleMode()->excludeAll(); }
void ORXExposerUI::includeSelected() { visibleMode()->includeSelected(); }
void ORXExposerUI::excludeSelected() { visibleMode()->excludeSelected(); }

void ORXExposerUI::showMergedStatistics(const orx::PyramidPreviewImage<orx::HalfRgb>& level) {
  if (activeMode() != 3) visibleMode()->showMergedStatistics(level);
}

void ORXExposerUI::showMergedStatistics(const orx::PyramidPreviewImage<orx::FloatRgb>& level) {
  if (activeMode() != 3) visibleMode()->showMergedStatistics(level);
}

std::vector<int> ORXExposerUI::shownRows() const {
  std::vector<int> rows;
  const OrxBlendingPanel* mode = visibleMode();
  for (int i = 0; i < mode->rowCount(); ++i) {
    const Orx_Expose_Layer* row = mode->row(i);
    if (!row->visible()) continue;
    for (int k = 0; k < average_->rowCount(); ++k)
      if (average_->row(k)->image.data == row->image.data) {
        rows.push_back(k);
        break;
      }
  }
  return rows;
}

orx::AverageSettings ORXExposerUI::averageSettings() const {
  std::vector<orx::Image> loaded;
  for (int k = 0; k < average_->rowCount(); ++k) loaded.push_back(average_->row(k)->image);
  return average_->averageSettings(loaded);
}

void ORXExposerUI::publishValueRange(orx::SceneState& scene) {
  // The rows are read under the toolkit lock: the update task calls this.
  Fl::lock();
  orx::publishValueRange(visibleMode()->includedRows(), scene);
  Fl::unlock();
}

void ORXExposerUI::reset() {
  separation_->setDefaults();
  average_->setDefaults();
  creative_->setDefaults();
  xdof_->setDefaults();
  tabs_->value(averageTab_);
  onTabChanged();
}
