/*
 * Builds and drives the Average blending panel: a toolbar with Defaults, the exposure source,
 * Color+ and the weighting preset, above the shared statistics and row list. connectSignals wires
 * each control so that its action runs and then signal_changed is emitted. setDefaults resets the
 * controls and calls resetRows, which picks Exif or Auto, sets limits from the image maxima and
 * applies the preset curves. recomputeExposures then estimates the included rows' exposures and
 * bounds every separation slider. averageSettings copies the rows for the render.
 */
#include "modules/averageBlendingUI.h"

#include <FL/Fl.H>
#include <FL/Enumerations.H>

#include <algorithm>
#include <memory>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/Orx_Average_Layer.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/PackLayout.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/choiceTables.h"

namespace {

// Kept below every channel maximum, so that the brightest values of an image still have
// a little room on the merged scale.
constexpr double exposureMargin = 0.1;
constexpr int defaultPreset = 3;  // "Triangle 2"

}  // namespace

averageBlendingUI::averageBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  { const Toolbar t = beginHeaderAndToolbar(
        390, _("Resets all Average blending parameters to their default values."));
    toolbar_ = t.group;
    defaultsButton = t.defaults;
    buildExposureGroup(_("The exposure of an image can be determined either automatically or "
                         "by evaluating Exif data (if available)."),
                       FL_UP_BOX);
    { colorPlusButton = new Orx_Light_Button(180, 10, 60, 20, _("Color+"));
      colorPlusButton->tooltip(
          _("Activating this switch can enhance color rendition with non linear (e.g. JPEG) "
            "images. Color+ has no effect with linear (e.g. RAW) images.."));
      colorPlusButton->labelsize(12);
      colorPlusButton->deactivate();
    } // Orx_Light_Button* colorPlusButton
    { presetChoice = new Orx_Choice(245, 10, 110, 20);
      presetChoice->tooltip(_("Preset weighting curves."));
      // Translates the shared item table before attaching it to the choice.
      orx::translateItems(orx::averageWeightingItems);
      presetChoice->menu(orx::averageWeightingItems);
      presetChoice->labelsize(12);
      presetChoice->textsize(12);
      presetChoice->deactivate();
    } // Orx_Choice* presetChoice
    toolbar_->end();
    orx::layout(toolbar_);  // packed after the Defaults button, whose label set its width
  } // Orx_Group* toolbar_
  buildStatisticsAndList();
  end();
}

void averageBlendingUI::connectSignals() {
  connectStatistics();
  setMinResponse(0);
  setMaxResponse(0);
  defaultsButton->deactivate();
  presetChoice->value(defaultPreset);
  presetChoice->deactivate();
  autoButton->activate();
  // Auto is the starting source; Exif stays inactive until resetRows finds differing light values.
  autoButton->setonly();
  exifButton->deactivate();
  colorPlusButton->deactivate();
  colorPlusButton->value(0);
  // Each control's action, then the change report.
  auto reporting = [this](void (averageBlendingUI::*action)()) {
    return [this, action](Fl_Widget*) {
      (this->*action)();
      signal_changed.emit();
    };
  };
  defaultsButton->signal_clicked.connect(reporting(&averageBlendingUI::setDefaults));
  presetChoice->signal_picked.connect(reporting(&averageBlendingUI::applyPresetCurves));
  autoButton->signal_clicked.connect(reporting(&averageBlendingUI::selectAutoExposure));
  exifButton->signal_clicked.connect(reporting(&averageBlendingUI::selectExifExposure));
  colorPlusButton->signal_clicked.connect(reporting(&averageBlendingUI::recomputeAll));
  modal_root = true;
  // The destructor erases this panel from redrawAfterTask again, so the set never keeps a
  // destroyed panel.
  redrawAfterTask.insert(this);
}

averageBlendingUI::~averageBlendingUI() {
  redrawAfterTask.erase(this);
}

Orx_Expose_Layer* averageBlendingUI::createRow(const orx::Image& image) {
  // Clears the current group, so the new row is not added to any group left open.
  Orx_Group::current(nullptr);
  auto* row = new Orx_Average_Layer(0, 0, 400, 85);
  row->setImage(image);
  connectWeightedRow(row);
  return row;
}

void averageBlendingUI::updateControls() {
  const int rows = rowCount();
  updateStatistics();
  if (rows == 0) {
    // Without rows, the exposure range reads 0.
    exposureMax = exposureMin = exposureSpan = 0;
    defaultsButton->deactivate();
  } else {
    defaultsButton->activate();
  }
  for (Fl_Widget* w : {static_cast<Fl_Widget*>(exposureGroup), static_cast<Fl_Widget*>(colorPlusButton),
                       static_cast<Fl_Widget*>(presetChoice)}) {
    // The exposure source, Color+ and the preset need at least two rows; Defaults needs only one.
    if (rows > 1) w->activate();
    else w->deactivate();
  }
}

void averageBlendingUI::setDefaults() {
  // Controls are enabled for the current row count before the reset.
  updateControls();
  autoButton->activate();
  autoButton->setonly();
  colorPlusButton->value(0);
  presetChoice->value(defaultPreset);
  resetRows();
  recomputeExposures();
}

void averageBlendingUI::resetRows() {
  exifButton->deactivate();
  autoButton->setonly();
  const orx::ExposureRows rows = allRows();
  if (!rows.empty()) {
    // Exif is offered only when every image has a light value and they differ.
    const ImageData& first = rows.front()->imageData();
    bool differ = false;
    for (orx::ExposureRowData* r : rows) differ |= r->imageData().lightValue != first.lightValue;
    // With light values 10, 10 and 10 nothing differs, so Auto stays selected even when every
    // image has one.
    if (differ && orx::hasLightValues(rows)) {
      exifButton->activate();
      exifButton->setonly();
    }
  }
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Expose_Layer* r = row(i);
    const ImageData& image = r->imageData();
    // Row 0 is the reference for every row's starting exposure.
    const ImageData& first = row(0)->imageData();
    const int g = r->currentChannel;
    r->setIncluded(true);
    r->separationSlider[g]->activate();
    r->histogramDisplay->barColor = fl_color_average(136, r->histogramDisplay->color(), 0.5f);
    r->histogramDisplay->axisMode = 0;
    r->whiteBalanceReference->value(0);
    for (int c = 0; c < 3; ++c) {
      // Every row starts at the first image's channel maximum less the margin: a maximum of 8.0
      // gives 7.9.
      r->setRelativeEv(c, first.maximum[c] - exposureMargin);
      r->channelMaximum[c] = image.maximum[c] - exposureMargin;
      // Row 0's limit keeps the 0.1 margin and later rows get 1.0: a maximum of 8.0 gives 7.9 for
      // row 0 and 7.0 for the others.
      r->setChannelLimit(c, image.maximum[c] - (i == 0 ? exposureMargin : 1.0));
    }
    // The device range in single precision, as the rows have always drawn it.
    const float minimum = float(minResponse()), maximum = float(maxResponse());
    // Integer input shows the device range itself; otherwise a window of the same width ends at
    // the image's maximum: responses 0 to 12 and a maximum of 3 give -9 to 3.
    if (integerInput) r->histogramDisplay->setRange(minimum, maximum);
    else r->histogramDisplay->setRange(image.maximum[g] - (maximum - minimum), image.maximum[g]);
  }
  applyPresetCurves();
}

void averageBlendingUI::recomputeExposures(const Orx_Expose_Layer* preferred) {
  if (rowCount() == 0) return;
  // Only included rows take part in the estimate.
  orx::ExposureRows rows = includedRows();
  // Exif is used only when chosen and when the rows have light values; otherwise Auto runs, even
  // with Exif chosen.
  if (!isAutoExposure() && orx::hasLightValues(rows)) {
    orx::estimateExposureExif(rows, preferred, exposureMargin);
  } else {
    orx::estimateExposureAuto(rows, preferred, exposureMargin);
    // Auto also builds the matching curves and the channel offsets.
    orx::buildMatchingCurves(rows);
    orx::computeChannelOffsets(rows);
  }
  orx::exposureSpan(rows, exposureMax, exposureMin, exposureSpan);
  // Without included rows, the span is still written but no slider bounds change.
  if (rows.empty()) return;

  const orx::ExposureRowData* first = rows.front();
  const orx::ExposureRowData* last = rows.back();
  const int c = last->currentChannel;
  const ImageData& lastImage = last->imageData();
  // The distance between the first and last rows' maxima in channel c, plus the last image's own
  // range: maxima 7.9 and 5.9, with a last image from 0 to 6, give 2 + 6 = 8.
  const double width = (first->channelMaximum[c] - last->channelMaximum[c]) +
                       (lastImage.maximum[c] - lastImage.minimum[c]);
  // Each channel's bounds end at the first row's maximum in that channel, but the width always
  // comes from channel c: with 7.9 and width 8 they run from -0.1 to 7.9.
  for (orx::ExposureRowData* r : rows)
    for (int g = 0; g < 3; ++g)
      static_cast<Orx_Expose_Layer*>(r)->separationSlider[g]->bounds(
          first->channelMaximum[g] - width, first->channelMaximum[g]);
}

void averageBlendingUI::recomputeAll() { recomputeExposures(); }

void averageBlendingUI::refresh() {
  // Nothing to do without included rows.
  if (includedRows().empty()) return;
  applyPresetCurves();
  recomputeExposures();
}

void averageBlendingUI::applyPresetCurves() {
  const orx::ExposureRows rows = includedRows();
  const std::vector<int> numbers = orx::presetCurveNumbers(int(rows.size()), presetCurveIndex());
  // Each included row, top first, takes the preset number at its position; every included row then
  // re-evaluates its curve.
  for (size_t i = 0; i < numbers.size(); ++i)
    static_cast<Orx_Expose_Layer*>(rows[i])->weightingCurve->setPreset(numbers[i]);
  for (orx::ExposureRowData* r : rows) static_cast<Orx_Expose_Layer*>(r)->evaluateWeightingCurve();
}

orx::AverageSettings averageBlendingUI::averageSettings(
    const std::vector<orx::Image>& loadedImages) const {
  orx::AverageSettings settings;
  settings.colorPlus = colorPlus() != 0;
  for (int i = 0; i < rowCount(); ++i) {
    const Orx_Expose_Layer* r = row(i);
    const int identity = identityOf(*r, loadedImages);
    // A row whose image is not among loadedImages is left out.
    if (identity < 0) continue;
    orx::ExposeRow copy;
    copy.image = identity;
    copy.included = r->isIncluded();
    // Only the current channel's relative EV is copied.
    copy.relativeEv = r->relativeEv(r->currentChannel);
    copy.wbReference = r->isWhiteBalanceReference();
    std::copy(std::begin(r->whiteBalanceOffset), std::end(r->whiteBalanceOffset), copy.wbOffsets);
    // The weights go into a new read-only table held by shared pointer, so the render keeps its
    // own object while the row changes.
    copy.weights = std::make_shared<const orx::CellTable>(r->weightTable.cellTable());
    settings.rows.push_back(std::move(copy));
  }
  return settings;
}

bool averageBlendingUI::isAutoExposure() const { return autoButton->value() != 0; }

void averageBlendingUI::selectAutoExposure() {
  // Switches the radio pair, then re-estimates the exposures from the new source.
  autoButton->setonly();
  recomputeExposures();
}

void averageBlendingUI::selectExifExposure() {
  exifButton->setonly();
  recomputeExposures();
}

int averageBlendingUI::colorPlus() const { return colorPlusButton->value(); }
// Any nonzero value is stored as 1.
void averageBlendingUI::setColorPlus(int on) { colorPlusButton->value(on ? 1 : 0); }
int averageBlendingUI::presetCurveIndex() const { return presetChoice->value(); }
void averageBlendingUI::setPresetCurveIndex(int index) { presetChoice->value(index); }
