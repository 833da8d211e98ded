/*
 * Builds and drives the Creative blending panel. It has a toolbar with Defaults, the weighting
 * preset and histogram scaling, a statistics area with the merged histogram, three tabbed curves
 * for intensity, saturation and contrast, and the luminance outputs, with the row list below. Each
 * curve is sampled into a shared weight table at the merged histogram's bin spacing, and the
 * intensity curve's x range follows the included rows' histogram EV span. Controls run their
 * action and then emit signal_changed, and creativeSettings hands the rows' weights and the three
 * tables to the render.
 */
#include "modules/creativeBlendingUI.h"

#include <FL/Fl.H>
#include <FL/Enumerations.H>

#include <algorithm>
#include <string>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/Orx_Creative_Layer.h"
#include "modules/averageBlendingUI.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/TH1D.h"
#include "plot/histogramMath.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Expand_Slider.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/PackLayout.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/choiceTables.h"

namespace {

// The fixed x range of the Saturation and Contrast curves, in EV.
constexpr double propertyRangeEnd = 3.0;
// The y range of every panel curve: no weight drops to 0.
constexpr double lowestWeight = 0.001;

Orx_Group* tabOfCurve(const char* label, const char* tooltip) {
  // Each tab is an empty group 10 pixels high that only gives the tab its label; the curves are
  // siblings placed under the tabs.
  Orx_Group* o = new Orx_Group(10, 65, 240, 10, label);
  o->tooltip(tooltip);
  o->labelsize(12);
  o->end();
  return o;
}

// All three curves share one place; showCurveOfTab shows only the one whose tab is visible.
OrxCurves* panelCurve() {
  OrxCurves* o = new OrxCurves(12, 72, 236, 87);
  o->box(FL_NO_BOX);
  o->color(51);
  return o;
}

Orx_Choice* toolbarChoice(int x, const char* tooltip, Fl_Menu_Item* items) {
  Orx_Choice* o = new Orx_Choice(x, 10, 110, 20);
  o->tooltip(tooltip);
  orx::translateItems(items);
  o->menu(items);
  o->textsize(12);
  // Starts at the first item and stays inactive until connectSignals and updateControls run.
  o->value(0);
  o->deactivate();
  orx::widenToItems(o);
  return o;
}

}  // namespace

creativeBlendingUI::creativeBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  { const Toolbar t = beginHeaderAndToolbar(
        390, _("Resets all Creative blending parameters to their default values."));
    toolbar_ = t.group;
    defaultsButton = t.defaults;
    presetChoice = toolbarChoice(85, _("Preset weighting curves."), orx::creativeWeightingItems);
    histogramScalingChoice = toolbarChoice(200, _("Layer histogram scaling."),
                                           orx::creativeHistogramScalingItems);
    toolbar_->end();
    orx::layout(toolbar_);  // packed after the Defaults button, whose label set its width
  } // Orx_Group* toolbar_
  { statisticsGroup = new Orx_Group(0, 40, 416, 135);
    statisticsGroup->box(FL_FLAT_BOX);
    { curveTabs = new Orx_Tabs(10, 45, 240, 30);
      curveTabs->labelsize(12);
      intensityTab = tabOfCurve(_("Intensity"), _("Weights the luminous intensity of a pixel."));
      saturationTab = tabOfCurve(_("Saturation"), _("Weights the saturation of a pixel."));
      contrastTab = tabOfCurve(_("Contrast"), _("Weights the contrast of a pixel."));
      curveTabs->end();
      // Intensity is shown first, matching the only curve left visible below.
      curveTabs->value(intensityTab);
    } // Orx_Tabs* curveTabs
    { mergedHistogramDisplay = new Orx_Histogram_Display(10, 70, 240, 95);
      mergedHistogramDisplay->tooltip(
          _("HDR image histogram resulting from the merging process. The grey stripe below the "
            "histogram reflects the intensity range visible in the Navigator."));
      mergedHistogramDisplay->box(FL_DOWN_BOX);
      mergedHistogramDisplay->color(51);
      mergedHistogramDisplay->barColor = fl_color_average(136, 51, 0.5f);
    } // Orx_Histogram_Display* mergedHistogramDisplay
    // Created after the merged histogram and inside its area, with no box, so it is drawn over the
    // histogram.
    intensityCurve_ = panelCurve();
    { saturationCurve_ = panelCurve();
      saturationCurve_->hide();
    } // OrxCurves* saturationCurve_
    { contrastCurve_ = panelCurve();
      contrastCurve_->hide();
    } // OrxCurves* contrastCurve_
    minLumiOutput = statisticsOutput(110, _("Min Lumi"));
    maxLumiOutput = statisticsOutput(130, _("Max Lumi"));
    { dynamicRangeOutput = statisticsOutput(150, _("Dynamic Range"));
      dynamicRangeOutput->tooltip(_("Gives an estimation of the scene dynamic range in EV units."));
    } // Orx_Output* dynamicRangeOutput
    { Orx_Box* o = new Orx_Box(0, 173, 416, 2);
      o->box(FL_THIN_DOWN_BOX);
    } // Orx_Box* divider
    statisticsGroup->end();
    statisticsGroup->deactivate();
  } // Orx_Group* statisticsGroup
  rangeSlider = nullptr;
  // The list starts at y 175, right under the statistics group (40 + 135).
  buildList(175, 310);
  end();
}

creativeBlendingUI::~creativeBlendingUI() {
  // Removes the panel from redrawAfterTask, so the set never keeps a destroyed panel.
  redrawAfterTask.erase(this);
}

void creativeBlendingUI::connectSignals() {
  connectStatistics();
  setMinResponse(0);
  setMaxResponse(0);
  defaultsButton->deactivate();
  presetChoice->value(0);
  presetChoice->deactivate();
  histogramScalingChoice->value(0);
  histogramScalingChoice->deactivate();
  // Turns a member action into a widget callback that runs the action and then emits
  // signal_changed.
  auto reporting = [this](void (creativeBlendingUI::*action)()) {
    return [this, action](Fl_Widget*) {
      (this->*action)();
      signal_changed.emit();
    };
  };
  defaultsButton->signal_clicked.connect(reporting(&creativeBlendingUI::setDefaults));
  presetChoice->signal_picked.connect(reporting(&creativeBlendingUI::applyPresetCurves));
  histogramScalingChoice->signal_picked.connect(
      reporting(&creativeBlendingUI::applyHistogramScaling));
  // Pairs each curve with the method that resamples its table.
  const struct {
    OrxCurves* curve;
    void (creativeBlendingUI::*rebuild)();
  } curves[] = {{intensityCurve_, &creativeBlendingUI::rebuildIntensityWeights},
                {saturationCurve_, &creativeBlendingUI::rebuildSaturationWeights},
                {contrastCurve_, &creativeBlendingUI::rebuildContrastWeights}};
  for (const auto& c : curves) {
    // Any change redraws the merged histogram under the curves; an edit also rebuilds that curve's
    // table and reports the change.
    c.curve->signal_changed.connect([this] { mergedHistogramDisplay->redraw(); });
    c.curve->signal_edited.connect(reporting(c.rebuild));
    c.curve->setMargins(3, 4, 4, 3);
  }
  // Saturation and contrast span 0 to 3 EV in x and 0.001 to 1 in y; resetRows sets the intensity
  // range from the rows.
  saturationCurve_->setUserRange(0, lowestWeight, propertyRangeEnd, 1);
  contrastCurve_->setUserRange(0, lowestWeight, propertyRangeEnd, 1);
  curveTabs->signal_tab_changed.connect([this](Fl_Widget*) { showCurveOfTab(); });
  // Builds all three tables once, so creativeSettings has them before any edit.
  rebuildAllWeights();
  modal_root = true;
  redrawAfterTask.insert(this);
}

Orx_Expose_Layer* creativeBlendingUI::createRow(const orx::Image& image) {
  Orx_Group::current(nullptr);
  auto* row = new Orx_Creative_Layer(0, 0, 400, 85);
  row->attachImage(image);
  connectWeightedRow(row);
  // An exposure change also counts as a change; its value is ignored.
  row->signal_exposure_changed.connect([this](double) { signal_changed.emit(); });
  return row;
}

void creativeBlendingUI::updateControls() {
  updateStatistics();
  Fl_Widget* controls[] = {defaultsButton, presetChoice, histogramScalingChoice,
                           intensityCurve_, saturationCurve_, contrastCurve_};
  for (Fl_Widget* w : controls) {
    // Here every control needs only one row.
    if (rowCount() > 0) w->activate();
    else w->deactivate();
  }
}

void creativeBlendingUI::setDefaults() {
  presetChoice->value(0);
  histogramScalingChoice->value(0);
  // Every curve goes back to preset 1.
  for (OrxCurves* curve : {intensityCurve_, saturationCurve_, contrastCurve_}) curve->setPreset(1);
  resetRows();
  // Runs after resetRows, so all three tables are resampled from the reset curves.
  rebuildAllWeights();
}

void creativeBlendingUI::resetRows() {
  const float minimum = float(minResponse()), maximum = float(maxResponse());
  for (int i = 0; i < rowCount(); ++i) {
    auto* r = static_cast<Orx_Creative_Layer*>(row(i));
    r->setIncluded(true);
    r->histogramDisplay->barColor = fl_color_average(136, r->histogramDisplay->color(), 0.5f);
    r->histogramDisplay->axisMode = 0;
    const float g = r->imageData().maximum[1];
    // Integer input shows the device range; otherwise a window of the same width ends at the
    // maximum at index 1: responses 0 to 12 and a maximum of 3 give -9 to 3.
    if (integerInput) r->histogramDisplay->setRange(minimum, maximum);
    else r->histogramDisplay->setRange(g - (maximum - minimum), g);
    r->exposureSlider->input->value(0);
    r->exposureSlider->slider->value(0);
    r->whiteBalanceReference->value(0);
    // No white-balance reference in this mode: every row's check is cleared and made inactive.
    r->whiteBalanceReference->deactivate();
  }
  applyPresetCurves();
  double lo = 0, hi = 0;
  bool any = false;
  for (int i = 0; i < rowCount(); ++i) {
    const Orx_Expose_Layer* r = row(i);
    if (!r->isIncluded()) continue;
    // The union of the included rows' EV ranges: rows from -9 to 3 and from -7 to 5 give -9 to 5.
    lo = any ? std::min(lo, r->histogramDisplay->evMin) : r->histogramDisplay->evMin;
    hi = any ? std::max(hi, r->histogramDisplay->evMax) : r->histogramDisplay->evMax;
    any = true;
  }
  // An empty or zero-width union leaves the intensity range and table as they were.
  if (any && lo < hi) {
    intensityCurve_->setUserRange(lo, lowestWeight, hi, 1);
    rebuildIntensityWeights();
  }
}

void creativeBlendingUI::refresh() {
  // Nothing to do without included rows.
  if (includedRows().empty()) return;
  applyPresetCurves();
  rebuildIntensityWeights();
}

void creativeBlendingUI::applyPresetCurves() {
  const orx::ExposureRows rows = includedRows();
  const std::vector<int> numbers = orx::presetCurveNumbers(int(rows.size()), presetCurveIndex());
  // Each included row, top first, takes the preset number at its position; every included row is
  // then re-evaluated and redrawn.
  for (std::size_t i = 0; i < numbers.size(); ++i)
    static_cast<Orx_Expose_Layer*>(rows[i])->weightingCurve->setPreset(numbers[i]);
  for (orx::ExposureRowData* data : rows) {
    auto* r = static_cast<Orx_Expose_Layer*>(data);
    r->evaluateWeightingCurve();
    r->histogramDisplay->redraw();
    r->weightingCurve->redraw();
  }
}

void creativeBlendingUI::applyHistogramScaling() {
  const int index = histogramScalingChoice->value();
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Expose_Layer* r = row(i);
    // Only the second entry switches to axis mode 1; every other entry uses mode 0.
    r->histogramDisplay->axisMode = index == 1 ? 1 : 0;
    r->evaluateWeightingCurve();
    r->histogramDisplay->redraw();
    r->weightingCurve->redraw();
  }
}

std::shared_ptr<const orx::CellTable> creativeBlendingUI::sampledTable(const OrxCurves& curve,
                                                                       double x0,
                                                                       double x1) const {
  // Matches the merged histogram's spacing, counting its bins from x0's to x1's inclusive: bins 20
  // and 59 give 40 bins.
  const int bins = mergedHistogram.FindBin(x1) - mergedHistogram.FindBin(x0) + 1;
  TH1D table("", "", bins, x0, x1);
  std::string name;
  // The table is named with pointerName from its own address before the curve fills it.
  orx::pointerName(name, &table);
  table.SetName(name);
  curve.fillHistogram(table);
  // A new read-only table; replacing the member drops only this panel's hold on the old one, so a
  // settings copy that shares it keeps it alive.
  return std::make_shared<const orx::CellTable>(table.cellTable());
}

void creativeBlendingUI::rebuildIntensityWeights() {
  // Sampled over the intensity curve's current x range, which resetRows sets.
  intensityWeights =
      sampledTable(*intensityCurve_, intensityCurve_->GetX1(), intensityCurve_->GetX2());
}

void creativeBlendingUI::rebuildSaturationWeights() {
  // Saturation and contrast are always sampled from 0 to 3 EV.
  saturationWeights = sampledTable(*saturationCurve_, 0, propertyRangeEnd);
}

void creativeBlendingUI::rebuildContrastWeights() {
  contrastWeights = sampledTable(*contrastCurve_, 0, propertyRangeEnd);
}

void creativeBlendingUI::rebuildAllWeights() {
  rebuildIntensityWeights();
  rebuildSaturationWeights();
  rebuildContrastWeights();
}

int creativeBlendingUI::curveTab() const {
  const Fl_Widget* shown = curveTabs->value();
  // Maps the visible tab to 0, 1 or 2; anything else counts as intensity.
  if (shown == saturationTab) return 1;
  if (shown == contrastTab) return 2;
  return 0;
}

void creativeBlendingUI::setCurveTab(int tab) {
  Orx_Group* tabs[] = {intensityTab, saturationTab, contrastTab};
  // An index outside 0 to 2 leaves the tab unchanged.
  if (tab >= 0 && tab <= 2) curveTabs->value(tabs[tab]);
}

void creativeBlendingUI::showCurveOfTab() {
  const std::pair<Orx_Group*, OrxCurves*> pairs[] = {{intensityTab, intensityCurve_},
                                                     {saturationTab, saturationCurve_},
                                                     {contrastTab, contrastCurve_}};
  // Hides all three curves, then shows only the one whose tab is visible.
  for (const auto& [tab, curve] : pairs) curve->hide();
  for (const auto& [tab, curve] : pairs)
    if (tab->visible()) curve->show();
  // Redraws the whole group, so the hidden curve's area is repainted.
  statisticsGroup->redraw();
}

int creativeBlendingUI::presetCurveIndex() const { return presetChoice->value(); }
void creativeBlendingUI::setPresetCurveIndex(int index) { presetChoice->value(index); }
int creativeBlendingUI::histogramScalingIndex() const { return histogramScalingChoice->value(); }
void creativeBlendingUI::setHistogramScalingIndex(int index) {
  histogramScalingChoice->value(index);
}

orx::CreativeSettings creativeBlendingUI::creativeSettings(
    const std::vector<orx::Image>& loadedImages) const {
  orx::CreativeSettings settings;
  for (int i = 0; i < rowCount(); ++i) {
    const Orx_Expose_Layer* r = row(i);
    const int identity = identityOf(*r, loadedImages);
    // A row whose image is not among loadedImages is left out.
    if (identity < 0) continue;
    orx::ExposeRow copy;
    copy.image = identity;
    copy.included = r->isIncluded();
    // Only inclusion and weights are copied; this mode takes no exposure or white-balance values.
    copy.weights = std::make_shared<const orx::CellTable>(r->weightTable.cellTable());
    settings.rows.push_back(std::move(copy));
  }
  // The tables are shared with the settings, not copied.
  settings.intensityWeights = intensityWeights;
  settings.saturationWeights = saturationWeights;
  settings.contrastWeights = contrastWeights;
  return settings;
}
