/*
 * Builds and drives the TRC tab's panel: a Defaults button, an exposure-interval choice and a
 * scrolling list of Orx_Profile_Layer rows. createRow wires each row so that an Include change
 * first keeps at least one row included and then replots, and a selection change emits
 * signal_selection or signal_no_selection. plotResponse numbers the rows' relative exposures from
 * the interval step and the first and last rows' mean green, builds a TGraph from the included
 * rows and hands it to the pad of the window given to setup. The panel owns that graph, so its
 * destructor detaches it from the pad while the pad still points at it.
 */
#include "modules/trcProfilingUI.h"

#include <FL/Fl_Window.H>

#include <algorithm>
#include <numeric>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/Orx_Profile_Layer.h"
#include "modules/trcWindow.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/TGraph.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Menu_Button.h"
#include "toolkit/Orx_Value_Output.h"
#include "toolkit/choiceTables.h"

namespace {

// Two one-pixel boxes, a raised one over a sunken one, draw an etched line across the 416-pixel
// panel width at y, inside the group being built.
void divider(int y) {
  { Orx_Box* o = new Orx_Box(0, y, 416, 1);
    o->box(FL_THIN_UP_BOX);
  } // Orx_Box* upper line
  { Orx_Box* o = new Orx_Box(0, y + 1, 416, 1);
    o->box(FL_THIN_DOWN_BOX);
  } // Orx_Box* lower line
}

// The mean log2 green response of the row's image, in single precision.
float meanGreen(const Orx_Profile_Layer* row) {
  // The histogram mean is narrowed to float, so relativeExposures compares the first and last rows
  // in single precision.
  return float(row->image.data->histograms[1].GetMean());
}

}  // namespace

namespace orx {

float exposureIntervalStep(int index) {
  switch (index) {
    case 1: return 0.5f;
    case 2: return 1.0f / 3.0f;
    default: return 1.0f;
  }
}

// Example: n = 3 and step 0.5 with last > first gives 1.0, 0.5, 0.0; with last <= first, equal
// included, it gives 0, 0.5, 1.0. An n of zero or less gives an empty vector.
std::vector<float> relativeExposures(int n, float step, float first, float last) {
  float value = 0, delta = step;
  if (last > first) {
    value = float(n - 1) * step;
    delta = -step;
  }
  std::vector<float> values;
  // Values build up by repeated float addition, so with a step of 1/3 later entries can differ in
  // the last bit from exact multiples.
  for (int i = 0; i < n; ++i, value += delta) values.push_back(value);
  return values;
}

}  // namespace orx

trcProfilingUI::trcProfilingUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  box(FL_FLAT_BOX);
  color(49);
  labeltype(FL_NO_LABEL);
  divider(0);
  { defaultsButton = new Orx_Button(10, 10, 70, 20, _("Defaults"));
    defaultsButton->labelsize(12);
    orx::widenToLabel(defaultsButton);
    defaultsButton->tooltip(_("Resets all TRC parameters to their default values."));
    // Both controls start inactive; updateControls turns them on once rows exist.
    defaultsButton->deactivate();
  } // Orx_Button* defaultsButton
  divider(38);
  { intervalChoice = new Orx_Choice(200, 50, 60, 20, _("Exposure Interval"));
    intervalChoice->labelsize(12);
    intervalChoice->textsize(12);
    intervalChoice->tooltip(
        _("Determines the Exposure Value increment that is assigned to the source images."));
    orx::translateItems(orx::exposureIntervalItems);
    intervalChoice->menu(orx::exposureIntervalItems);
    intervalChoice->value(0);
    intervalChoice->deactivate();
  } // Orx_Choice* intervalChoice
  divider(78);
  { layerList = new OrxWidgetBrowser(0, 80, 416, 255);
    layerList->type(Fl_Scroll::VERTICAL_ALWAYS);
    layerList->box(FL_FLAT_BOX);
    layerList->color(52);
    layerList->end();
    // Resizing the panel grows or shrinks the row list, while the controls above keep their size.
    resizable(layerList);
  } // OrxWidgetBrowser* layerList
  { imagesMenu_ = new Orx_Menu_Button(0, 80, 400, 255, _("&Images"));
    // The menu covers the same area as the list and is added after it; POPUP3 makes it an
    // invisible button that opens only on the right mouse button.
    imagesMenu_->type(Fl_Menu_Button::POPUP3);
  } // Orx_Menu_Button* imagesMenu_
  end();
}

trcProfilingUI::~trcProfilingUI() {
  // A pad that outlives this panel must not paint a freed graph.
  const orx::TrcWindow* trc = orx::existingTrcWindow();
  // existingTrcWindow never creates the window, so destroying the panel cannot build one; the pad
  // is cleared only when it is this panel's pad and still shows this panel's graph.
  if (trc && trc->pad == pad_ && pad_->graph() == graph_.get()) pad_->setGraph(nullptr, "", {});
}

void trcProfilingUI::setup(Fl_Window* trcWindow) {
  trcWindow_ = trcWindow;
  // pad_ is set only when the window's first child really is an OrxGraphPad; otherwise it stays
  // null, and plotResponse builds the graph but paints nothing.
  pad_ = trcWindow && trcWindow->children() > 0
             ? dynamic_cast<OrxGraphPad*>(trcWindow->child(0))
             : nullptr;
  graph_.reset();
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) { onDefaults(); });
  intervalChoice->signal_picked.connect([this](Fl_Widget*) { onIntervalPicked(); });
}

// The list holds two children that are not rows, so rows take indices 0 to rowCount() - 1 and an
// empty list gives 0.
int trcProfilingUI::rowCount() const { return layerList->children() - 2; }

Orx_Profile_Layer* trcProfilingUI::row(int index) const {
  // Each child at a row index is taken to be a profile row, with no check.
  return static_cast<Orx_Profile_Layer*>(layerList->child(index));
}

Orx_Profile_Layer* trcProfilingUI::createRow(const orx::Image& image) {
  // With no current group the new row is not added to whatever group is open; insertRow places it
  // in the list.
  Orx_Group::current(nullptr);
  auto* newRow = new Orx_Profile_Layer(0, 0, 400, 85);
  // The plain row's image: only its Include click is wired.
  newRow->Orx_Image_Layer::setImage(image);
  // Slots run in the order they were connected, so the guard can re-tick the row before the replot
  // below reads the Include states.
  newRow->signal_changed.connect([this, newRow] { onRowIncludeChanged(newRow); });
  newRow->signal_changed.connect([this] { plotResponse(); });
  newRow->signal_selected.connect([this](bool) { updateSelectionSignals(); });
  return newRow;
}

void trcProfilingUI::insertRow(Orx_Profile_Layer* newRow, int k) {
  // Rows stack from the list's top edge at k row heights, so index and vertical position agree.
  newRow->position(layerList->x(), layerList->y() + k * newRow->h());
  layerList->insert(*newRow, k);
}

void trcProfilingUI::clearRows() {
  layerList->clear();
  // Scrolling back to the top lets rows inserted afterwards start at the list's origin.
  layerList->scroll_to(0, 0);
}

// With selectedOnly false every row is set; with true only rows whose selected flag is on.
void trcProfilingUI::setIncludedWhere(bool included, bool selectedOnly) {
  for (int i = rowCount() - 1; i >= 0; --i)
    if (!selectedOnly || row(i)->selected) row(i)->setIncluded(included);
}

void trcProfilingUI::includeAll() { setIncludedWhere(true, false); }
void trcProfilingUI::excludeAll() { setIncludedWhere(false, false); }
void trcProfilingUI::includeSelected() { setIncludedWhere(true, true); }
void trcProfilingUI::excludeSelected() { setIncludedWhere(false, true); }

void trcProfilingUI::includeAllRows() {
  for (int i = 0; i < rowCount(); ++i) row(i)->setIncluded(true);
}

// Zero rows turn both controls off and return; otherwise Defaults turns on, and the interval
// choice also needs a second row.
void trcProfilingUI::updateControls() {
  const int rows = rowCount();
  if (rows == 0) {
    defaultsButton->deactivate();
    intervalChoice->deactivate();
    return;
  }
  defaultsButton->activate();
  if (rows > 1) intervalChoice->activate();
}

// Example: four rows, interval item 2 (step 1/3), row 0 mean 3.0 and row 3 mean 8.0: the last row
// is brighter, so the exposures run about 1.0, 0.667, 0.333, 0.
void trcProfilingUI::plotResponse() {
  const int n = rowCount();
  if (n == 0) return;
  const float step = orx::exposureIntervalStep(intervalChoice->value());
  const std::vector<float> ev =
      orx::relativeExposures(n, step, meanGreen(row(0)), meanGreen(row(n - 1)));
  // Every row shows its exposure, whether included or not; only included rows become points.
  for (int i = 0; i < n; ++i) row(i)->relativeEvOutput->value(ev[std::size_t(i)]);

  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < n; ++i)
    if (row(i)->isIncluded())
      points.emplace_back(row(i)->relativeEvOutput->value(), row(i)->image.data->histograms[1].GetMean());
  // The smooth curve runs through ascending x only; the list may run either way.
  std::stable_sort(points.begin(), points.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<double> x, y;
  for (const auto& p : points) {
    x.push_back(p.first);
    y.push_back(p.second);
  }
  // Replacing graph_ frees the earlier graph; the pad is handed the new one below.
  graph_ = std::make_unique<TGraph>(int(x.size()), x.data(), y.data());
  // Without a pad the graph is kept but nothing is painted and the window is not shown.
  if (!pad_) return;
  pad_->SetFillColor(42);
  pad_->SetFillStyle(1001);
  pad_->SetGridx();
  pad_->SetGridy();
  pad_->SetMargin(0.14, 0.05, 0.14, 0.1);
  orx::PaintStyle style;
  style.lineColor = 2;
  style.lineWidth = 4;
  style.markerColor = 4;
  style.markerStyle = 21;
  style.title = parameterSetName_;
  style.xTitle = _("relative Exposure [EV]");
  style.yTitle = _("Response [EV]");
  pad_->setGraph(graph_.get(), "ACP", style);
  // The TRC window is shown on every replot, so any change to the rows brings it up.
  trcWindow_->show();
}

void trcProfilingUI::onDefaults() {
  // Item 0 is the 1.0 EV step; all rows are then included and the plot is rebuilt.
  intervalChoice->value(0);
  includeAllRows();
  plotResponse();
}

void trcProfilingUI::onIntervalPicked() {
  const Fl_Menu_Item* picked = intervalChoice->mvalue();
  // mvalue can be null when no item is picked; the choice then keeps its value and the plot is
  // still rebuilt.
  if (picked) intervalChoice->value(picked);
  plotResponse();
}

void trcProfilingUI::updateSelectionSignals() {
  // Exactly one of the two signals fires: the first selected row found ends the scan.
  for (int i = 0; i < rowCount(); ++i)
    if (row(i)->selected) {
      signal_selection.emit();
      return;
    }
  signal_no_selection.emit();
}

void trcProfilingUI::onRowIncludeChanged(Orx_Profile_Layer* changed) {
  // Runs after any Include change; if some row is still included nothing happens, else the row
  // that just changed is ticked again, so the plot keeps at least one point.
  for (int i = 0; i < rowCount(); ++i)
    if (row(i)->isIncluded()) return;
  changed->setIncluded(true);
}
