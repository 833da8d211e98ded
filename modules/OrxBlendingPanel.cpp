/*
 * Supplies the building blocks of the blending mode panels: the header and toolbar with Defaults,
 * the Auto/Exif exposure radio group, the merged-image statistics block and the row list. A mode
 * calls beginHeaderAndToolbar, which leaves the toolbar group open for the mode's own buttons.
 * beginStatistics likewise leaves the statistics group open, and endStatisticsAndList closes it
 * and places the list underneath. Row signals refresh the panel and re-emit as include and change
 * reports. applyMergedStatistics shows the merged histogram and turns its EV bounds into luminance
 * text.
 */
#include "modules/OrxBlendingPanel.h"

#include <FL/Fl.H>
#include <FL/Enumerations.H>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/evRange.h"
#include "base/i18n.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/statisticsCells.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/PackLayout.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/redrawRequests.h"

namespace {

// Min and Max Lumi show 2 raised to the EV bound; Dynamic Range shows the EV difference itself.
constexpr const char* minLumiFormat = "%3.4f";
constexpr const char* maxLumiFormat = "%5.2f";
constexpr const char* dynamicRangeFormat = "%3.2f";

// A radio button of the exposure source group at (x, 10).
Orx_Round_Button* exposureRadio(int x, const char* label) {
  // Every radio button sits at y 10, in the header row.
  Orx_Round_Button* o = new Orx_Round_Button(x, 10, 45, 20, label);
  o->type(FL_RADIO_BUTTON);
  o->down_box(FL_ROUND_DOWN_BOX);
  o->labelsize(12);
  return o;
}

}  // namespace

Orx_Output* OrxBlendingPanel::statisticsOutput(int y, const char* label) {
  Orx_Output* o = new Orx_Output(255, y, 50, 15, label);
  o->align(FL_ALIGN_RIGHT);
  o->labelsize(10);
  o->textsize(10);
  o->color(52);
  // As wide as the widest Max Lumi shows, that of the EV axis's top.
  char widest[32];
  // The field is widened to fit Max Lumi's text for 2 to the power of evLimit, and it never
  // shrinks below its 50 pixels.
  std::snprintf(widest, sizeof widest, maxLumiFormat, std::exp2(double(orx::evLimit)));
  o->size(std::max(o->w(), orx::fieldWidthFor(widest, o->textfont(), o->textsize(), o->box())),
          o->h());
  return o;
}

int OrxBlendingPanel::identityOf(const Orx_Expose_Layer& row,
                                 const std::vector<orx::Image>& loadedImages) {
  // Identity is the position of the first list entry with the same image data pointer, or -1 when
  // there is none.
  for (std::size_t k = 0; k < loadedImages.size(); ++k)
    if (loadedImages[k].data == row.image.data) return int(k);
  return -1;
}

OrxBlendingPanel::OrxBlendingPanel(int X, int Y, int W, int H, const char* L)
    : OrxModePanel(X, Y, W, H, L) {}

OrxBlendingPanel::Toolbar OrxBlendingPanel::beginHeaderAndToolbar(int toolbarWidth,
                                                                  const char* defaultsTooltip) {
  Toolbar t;
  { Orx_Box* o = new Orx_Box(0, 0, 416, 40);
    o->box(FL_FLAT_BOX);
  } // Orx_Box* header
  { Orx_Box* o = new Orx_Box(0, 0, 416, 2);
    o->box(FL_THIN_DOWN_BOX);
    // The top divider is built but stays hidden.
    o->hide();
  } // Orx_Box* top divider
  { Orx_Box* o = new Orx_Box(0, 38, 416, 2);
    o->box(FL_THIN_DOWN_BOX);
  } // Orx_Box* divider
  { t.group = new Orx_Group(10, 10, toolbarWidth, 20);
    t.group->direction = orx::packHorizontal;
    t.group->spacing = 5;
    { t.defaults = new Orx_Button(10, 10, 70, 20, _("Defaults"));
      t.defaults->tooltip(defaultsTooltip);
      t.defaults->labelsize(12);
      orx::widenToLabel(t.defaults);
      t.defaults->deactivate();
    } // Orx_Button* defaults
  } // Orx_Group* toolbar, left open
  return t;
}

void OrxBlendingPanel::buildExposureGroup(const char* tooltip, Fl_Boxtype box) {
  { exposureGroup = new Orx_Group(85, 10, 90, 20);
    exposureGroup->tooltip(tooltip);
    exposureGroup->box(box);
    { autoButton = exposureRadio(85, _("Auto"));
      // Auto starts checked, and the group starts inactive.
      autoButton->value(1);
    } // Orx_Round_Button* autoButton
    { exifButton = exposureRadio(130, _("Exif"));
    } // Orx_Round_Button* exifButton
    exposureGroup->end();
    exposureGroup->deactivate();
  } // Orx_Group* exposureGroup
}

void OrxBlendingPanel::buildStatisticsAndList() {
  // The standard statistics block is 100 pixels high.
  beginStatistics(100);
  endStatisticsAndList();
}

void OrxBlendingPanel::beginStatistics(int height) {
  { statisticsGroup = new Orx_Group(0, 40, 416, height);
    statisticsGroup->box(FL_FLAT_BOX);
    { mergedHistogramDisplay = new Orx_Histogram_Display(10, 50, 240, 67);
      mergedHistogramDisplay->tooltip(
          _("HDR image histogram resulting from the merging process. The grey stripe below the "
            "histogram reflects the intensity range visible in the Navigator."));
      mergedHistogramDisplay->box(FL_DOWN_BOX);
      mergedHistogramDisplay->color(51);
      mergedHistogramDisplay->barColor = fl_color_average(136, 51, 0.5f);
    } // Orx_Histogram_Display* mergedHistogramDisplay
    { rangeSlider = new Orx_Slider(10, 117, 240, 13);
      rangeSlider->type(FL_HOR_SLIDER);
      rangeSlider->labelsize(10);
      rangeSlider->deactivate();
    } // Orx_Slider* rangeSlider
    minLumiOutput = statisticsOutput(60, _("Min Lumi"));
    maxLumiOutput = statisticsOutput(80, _("Max Lumi"));
    { dynamicRangeOutput = statisticsOutput(100, _("Dynamic Range"));
      dynamicRangeOutput->tooltip(_("Gives an estimation of the scene dynamic range in EV units."));
    } // Orx_Output* dynamicRangeOutput
    { Orx_Box* o = new Orx_Box(0, 38 + height, 416, 2);
      o->box(FL_THIN_DOWN_BOX);
    } // Orx_Box* divider
  } // Orx_Group* statisticsGroup, left open
}

void OrxBlendingPanel::endStatisticsAndList() {
  statisticsGroup->end();
  statisticsGroup->deactivate();
  // The list fills the space from the statistics bottom down to 485. With the default height of
  // 100, it starts at 140 and is 345 high.
  const int listY = statisticsGroup->y() + statisticsGroup->h();
  buildList(listY, 485 - listY);
}

void OrxBlendingPanel::connectStatistics() {
  mergedHistogramDisplay->source = &mergedHistogram;
  updateStatistics();
}

Orx_Expose_Layer* OrxBlendingPanel::row(int index) const {
  return static_cast<Orx_Expose_Layer*>(OrxModePanel::row(index));
}

orx::ExposureRows OrxBlendingPanel::allRows() const {
  orx::ExposureRows rows;
  for (int i = 0; i < rowCount(); ++i) rows.push_back(row(i));
  return rows;
}

orx::ExposureRows OrxBlendingPanel::includedRows() const {
  orx::ExposureRows rows;
  for (int i = 0; i < rowCount(); ++i)
    if (row(i)->isIncluded()) rows.push_back(row(i));
  return rows;
}

Orx_Expose_Layer* OrxBlendingPanel::createPlainRow(const orx::Image& image) {
  // Clearing the current group keeps the row out of any group still open; insertRow places it
  // later.
  Orx_Group::current(nullptr);
  auto* newRow = new Orx_Expose_Layer(0, 0, 400, 85);
  newRow->setImage(image);
  connectRowSignals(newRow);
  return newRow;
}

void OrxBlendingPanel::connectRowSignals(Orx_Expose_Layer* newRow) {
  // A row change first refreshes the panel, then reports an include change and a general change,
  // in that order.
  newRow->signal_changed.connect([this] {
    refresh();
    signal_include_changed.emit();
    signal_changed.emit();
  });
  connectSelection(newRow);
}

void OrxBlendingPanel::connectWeightedRow(Orx_Expose_Layer* newRow) {
  connectRowSignals(newRow);
  // Hovering over or editing one row's curve copies its points to the other selected rows.
  newRow->weightingCurve->signal_hover.connect([this, newRow] { syncSelectedCurves(newRow); });
  newRow->weightingCurve->signal_edited.connect([this, newRow](Fl_Widget*) {
    syncSelectedCurves(newRow);
    signal_changed.emit();
  });
  newRow->signal_white_balance_reference.connect([this, newRow] {
    onWhiteBalanceReference(newRow);
    signal_changed.emit();
  });
}

void OrxBlendingPanel::syncSelectedCurves(Orx_Expose_Layer* source) {
  // Nothing is copied unless the source row is itself selected. Each receiving row re-evaluates
  // its curve after taking the points.
  if (!source->selected) return;
  const std::vector<TMarker> points = source->weightingCurve->points(true);
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Expose_Layer* r = row(i);
    if (r == source || !r->selected) continue;
    r->weightingCurve->setPoints(points, true);
    r->evaluateWeightingCurve();
  }
}

void OrxBlendingPanel::onWhiteBalanceReference(Orx_Expose_Layer* reference) {
  // Only one row can be the white balance reference: a row that becomes the reference clears the
  // mark on all others.
  if (reference->isWhiteBalanceReference())
    for (int i = 0; i < rowCount(); ++i)
      if (row(i) != reference) row(i)->whiteBalanceReference->value(0);
  matchWhiteBalanceToReference();
  // The flush draws the matched white balance at once.
  Fl::flush();
}

void OrxBlendingPanel::matchWhiteBalanceToReference() {
  orx::ExposureRows rows = allRows();
  orx::matchWhiteBalance(rows);
}

void OrxBlendingPanel::setIncludedAndReport(bool included, bool selectedOnly) {
  setIncludedWhere(included, selectedOnly);
  refresh();
  signal_include_changed.emit();
  signal_changed.emit();
}

void OrxBlendingPanel::includeAll() { setIncludedAndReport(true, false); }
void OrxBlendingPanel::excludeAll() { setIncludedAndReport(false, false); }
void OrxBlendingPanel::includeSelected() { setIncludedAndReport(true, true); }
void OrxBlendingPanel::excludeSelected() { setIncludedAndReport(false, true); }

void OrxBlendingPanel::updateStatistics() {
  // The display band shows only while there are rows. With rows, the values already shown stay;
  // without rows, the histogram and texts are cleared.
  mergedHistogramDisplay->band2 = rowCount() > 0;
  if (rowCount() > 0) {
    statisticsGroup->activate();
    return;
  }
  mergedHistogram.Reset();
  minLumiOutput->value("");
  maxLumiOutput->value("");
  dynamicRangeOutput->value("");
  statisticsGroup->deactivate();
}

void OrxBlendingPanel::applyMergedStatistics(const orx::MergedStatistics& statistics) {
  orx::copyCells(statistics.green, mergedHistogram);
  mergedLow = statistics.low;
  mergedHigh = statistics.high;
  mergedHistogramDisplay->setRange(statistics.low, statistics.high);
  char text[32];
  // For example, low -3 and high 5 give Min Lumi 0.1250, Max Lumi 32.00 and Dynamic Range 8.00.
  std::snprintf(text, sizeof text, minLumiFormat, std::exp2(statistics.low));
  minLumiOutput->value(text);
  std::snprintf(text, sizeof text, maxLumiFormat, std::exp2(statistics.high));
  maxLumiOutput->value(text);
  std::snprintf(text, sizeof text, dynamicRangeFormat, statistics.high - statistics.low);
  dynamicRangeOutput->value(text);
  statisticsGroup->redraw();
}

void OrxBlendingPanel::setDisplayRange(double ev) {
  OrxModePanel::setDisplayRange(ev);
  // The grey band keeps its top and spans ev EV below it; a top of 4 with ev 10 gives a low end of
  // -6.
  mergedHistogramDisplay->band2Low = mergedHistogramDisplay->band2High - ev;
  redraw();
}
