#include "modules/OrxBlendingPanel.h"

#include <FL/Fl.H>
#include <FL/Enumerations.H>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>
#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "modules/Orx_Expose_Layer.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/histogramMath.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/redrawRequests.h"

namespace {

// The smallest normal float: the lowest quantile that still skips an empty histogram's
// first cell.
constexpr double lowestFraction = 1.1754943508222875e-38;

Orx_Output* statisticsOutput(int y, const char* label) {
  Orx_Output* o = new Orx_Output(255, y, 50, 15, label);
  o->align(FL_ALIGN_RIGHT);
  o->labelsize(10);
  o->textsize(10);
  o->color(52);
  return o;
}

}  // namespace

OrxBlendingPanel::OrxBlendingPanel(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {}

void OrxBlendingPanel::buildStatisticsAndList() {
  { statisticsGroup = new Orx_Group(0, 40, 416, 100);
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
    { Orx_Box* o = new Orx_Box(0, 138, 416, 2);
      o->box(FL_THIN_DOWN_BOX);
    } // Orx_Box* divider
    statisticsGroup->end();
    statisticsGroup->deactivate();
  } // Orx_Group* statisticsGroup
  { layerList_ = new OrxWidgetBrowser(0, 140, 416, 345);
    layerList_->type(Fl_Scroll::VERTICAL_ALWAYS);
    layerList_->box(FL_FLAT_BOX);
    layerList_->color(52);
    layerList_->end();
    resizable(layerList_);
  } // OrxWidgetBrowser* layerList_
  { imagesMenu_ = new Orx_Menu_Button(0, 140, 400, 345, _("&Images"));
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* imagesMenu_
}

void OrxBlendingPanel::connectStatistics() {
  mergedHistogramDisplay->source = &mergedHistogram;
  updateStatistics();
}

int OrxBlendingPanel::rowCount() const { return layerList_->children() - 2; }

Orx_Expose_Layer* OrxBlendingPanel::row(int index) const {
  return static_cast<Orx_Expose_Layer*>(layerList_->child(index));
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

void OrxBlendingPanel::insertRow(Orx_Expose_Layer* newRow, int k) {
  newRow->position(layerList_->x(), layerList_->y() + k * newRow->h());
  layerList_->insert(*newRow, k);
}

Orx_Expose_Layer* OrxBlendingPanel::createPlainRow(const orx::Image& image) {
  Orx_Group::current(nullptr);
  auto* newRow = new Orx_Expose_Layer(0, 0, 400, 85);
  newRow->setImage(image);
  connectRowSignals(newRow);
  return newRow;
}

void OrxBlendingPanel::connectRowSignals(Orx_Expose_Layer* newRow) {
  newRow->signal_changed.connect([this] {
    refresh();
    signal_include_changed.emit();
    signal_changed.emit();
  });
  newRow->signal_selected.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxBlendingPanel::updateSelectionSignals)));
}

void OrxBlendingPanel::setSelectedAll(bool selected) {
  for (int i = rowCount() - 1; i >= 0; --i) row(i)->setSelected(selected);
  updateSelectionSignals();
}

void OrxBlendingPanel::selectAll() { setSelectedAll(true); }
void OrxBlendingPanel::deselectAll() { setSelectedAll(false); }

void OrxBlendingPanel::setIncludedWhere(bool included, bool selectedOnly) {
  for (int i = rowCount() - 1; i >= 0; --i)
    if (!selectedOnly || row(i)->selected) row(i)->setIncluded(included);
  refresh();
  signal_include_changed.emit();
  signal_changed.emit();
}

void OrxBlendingPanel::includeAll() { setIncludedWhere(true, false); }
void OrxBlendingPanel::excludeAll() { setIncludedWhere(false, false); }
void OrxBlendingPanel::includeSelected() { setIncludedWhere(true, true); }
void OrxBlendingPanel::excludeSelected() { setIncludedWhere(false, true); }

void OrxBlendingPanel::updateSelectionSignals() {
  for (int i = 0; i < rowCount(); ++i)
    if (row(i)->selected) {
      signal_selection.emit();
      return;
    }
  signal_no_selection.emit();
}

void OrxBlendingPanel::updateStatistics() {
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

template <class Pixel>
void OrxBlendingPanel::showMergedStatistics(const orx::PyramidPreviewImage<Pixel>& level) {
  Orx_Histogram counts = Orx_Histogram::evHistogram();
  const auto first = level.begin();
  const auto last = level.end();
  for (const orx::IndexRun* yRun = first.yRun; yRun != last.yRun; ++yRun)
    for (const orx::IndexRun* xRun = first.xRun; xRun != last.xRun; ++xRun)
      for (int r = yRun->first; r < yRun->end; ++r) {
        const Pixel* pixel = first.pixels + r * first.rowStride;
        for (int c = xRun->first; c < xRun->end; ++c)
          counts.AddBinContent(counts.FindBin(float(pixel[c].green())));
      }
  auto statistics = std::make_unique<MergedStatistics>(
      MergedStatistics{this, std::move(counts), 0.0, 0.0});
  statistics->lo = orx::quantileEv(statistics->counts, lowestFraction);
  statistics->hi = orx::quantileEv(statistics->counts, 1.0);
  if (orx::isGuiThread()) {
    applyMergedStatistics(*statistics);
    return;
  }
  Fl::awake(
      [](void* data) {
        std::unique_ptr<MergedStatistics> s(static_cast<MergedStatistics*>(data));
        s->panel->applyMergedStatistics(*s);
      },
      statistics.release());
}

template void OrxBlendingPanel::showMergedStatistics(
    const orx::PyramidPreviewImage<orx::HalfRgb>& level);
template void OrxBlendingPanel::showMergedStatistics(
    const orx::PyramidPreviewImage<orx::FloatRgb>& level);

void OrxBlendingPanel::applyMergedStatistics(const MergedStatistics& statistics) {
  const double* cells = statistics.counts.GetArray();
  std::copy(cells, cells + statistics.counts.GetNcells(), mergedHistogram.GetArray());
  mergedLow = statistics.lo;
  mergedHigh = statistics.hi;
  mergedHistogramDisplay->setRange(statistics.lo, statistics.hi);
  char text[32];
  std::snprintf(text, sizeof text, "%3.4f", std::exp2(statistics.lo));
  minLumiOutput->value(text);
  std::snprintf(text, sizeof text, "%5.2f", std::exp2(statistics.hi));
  maxLumiOutput->value(text);
  std::snprintf(text, sizeof text, "%3.2f", statistics.hi - statistics.lo);
  dynamicRangeOutput->value(text);
  statisticsGroup->redraw();
}

void OrxBlendingPanel::setDisplayRange(double ev) {
  displayRange_ = ev;
  mergedHistogramDisplay->band2Low = mergedHistogramDisplay->band2High - ev;
  for (int i = 0; i < rowCount(); ++i) row(i)->setThumbnailRange(ev);
  redraw();
}
