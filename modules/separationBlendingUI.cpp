/*
 * Builds and drives the Separation mode panel. The constructor lays out the toolbar, exposure
 * group, Separation Mask button and three value sliders. connectSignals resets them and ties each
 * control to its setter, followed by signal_changed or signal_anchor_changed. createRow makes one
 * Orx_Separation_Layer per image. recomputeExposures estimates the included rows' exposures from
 * Auto or Exif, gives every histogram and separation slider one shared range, and ends in
 * arrangeTransitionBands. separationSettings and toMergedIntensity hand snapshots of row state to
 * the engine.
 */
#include "modules/separationBlendingUI.h"

#include <FL/Fl.H>
#include <FL/Enumerations.H>

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/i18n.h"
#include "engine/blend/separationBlending.h"
#include "image/model/ImageData.h"
#include "modules/Orx_Separation_Layer.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/PackLayout.h"
#include "toolkit/backgroundTask.h"

namespace {

// Kept below every channel maximum, so that the brightest values of an image still have
// a little room on the merged scale.
constexpr double exposureMargin = 0.1;
// The other rows' default limits lie this far below their maxima: a little more than the
// Average panel's 1.0, so that the transition range fits below the next row's limit.
constexpr double lowerRowMargin = 1.1;
// Defaults restored both by connectSignals and by setDefaults.
constexpr double defaultTransitionRange = 0.5;
constexpr double defaultAnchorOpacity = 3.0;
constexpr double defaultNoiseSuppression = 1.0;

// Builds an input-plus-slider pair at a fixed x and width, with both parts sharing range, step and
// start value; the callers stack the three sliders 25 pixels apart.
Orx_Input_Slider* valueSlider(int y, const char* label, const char* tip, double lo, double hi,
                              double step, double value) {
  Orx_Input_Slider* o = new Orx_Input_Slider(35, y, 190, 15, label);
  o->tooltip(tip);
  o->align(FL_ALIGN_RIGHT);
  o->labelsize(10);
  o->input->box(FL_DOWN_BOX);
  o->slider->box(FL_DOWN_BOX);
  o->slider->type(FL_HOR_SLIDER);
  o->slider->color(49);
  o->slider->selection_color(48);
  // Both valuators get the same setup, so either part can be read for the value; setSliderValue
  // keeps them in step afterwards.
  for (Fl_Valuator* v : {static_cast<Fl_Valuator*>(o->input), static_cast<Fl_Valuator*>(o->slider)}) {
    v->range(lo, hi);
    v->step(step);
    v->value(value);
  }
  return o;
}

// Both parts take the value, brought into their range; a value that is not finite is refused.
void setSliderValue(Orx_Input_Slider* o, double value) {
  if (!std::isfinite(value)) return;
  // The clamp uses the slider's range, so an Anchor Image Opacity of 7.5 becomes 6 on the 0 to 6
  // slider.
  const double v = std::clamp(value, o->slider->minimum(), o->slider->maximum());
  o->input->value(v);
  o->slider->value(v);
}

void setActive(Fl_Widget* w, bool active) {
  if (active) w->activate();
  else w->deactivate();
}

}  // namespace

separationBlendingUI::separationBlendingUI(int X, int Y, int W, int H, const char* L)
    : OrxBlendingPanel(X, Y, W, H, L) {
  { const Toolbar t = beginHeaderAndToolbar(
        300, _("Resets all Separation blending parameters to their default values."));
    toolbar_ = t.group;
    defaultsButton = t.defaults;
    buildExposureGroup(_("The exposure of an image can be determined either automatically or "
                         "by evaluating Exif data (RAW only)."),
                       FL_NO_BOX);
    { separationMaskButton = new Orx_Light_Button(180, 10, 130, 20, _("Separation Mask"));
      separationMaskButton->tooltip(_("Toggle a mask showing the intensity ranges that each "
                                      "selected layer contributes to the HDR image."));
      separationMaskButton->labelsize(12);
      // Starts inactive; updateControls activates it once there are at least two rows.
      separationMaskButton->deactivate();
    } // Orx_Light_Button* separationMaskButton
    toolbar_->end();
  } // Orx_Group* toolbar_
  beginStatistics(180);
  { transitionRangeSlider = valueSlider(
        140, _("Exposure Transition Range"),
        _("Exposure Transition Range. Use this slider to remove eventually visible seams in the "
          "HDR image."),
        0, 1, 0.1, defaultTransitionRange);
  } // Orx_Input_Slider* transitionRangeSlider
  { anchorOpacitySlider = valueSlider(
        165, _("Anchor Image Opacity"),
        _("Anchor Image Opacity lets you specify a threshold value steering the dominance of the "
          "anchor image. The higher the value the more visible the anchor image will be and the "
          "moving object artefacts reduced. At the same time possible noise present in the "
          "darker parts of the anchor image gets more and more visible. Hence the threshold "
          "should be chosen as low as possible and as high as necessary."),
        0, 6, 0.01, defaultAnchorOpacity);
    // Both anchor sliders stay inactive until some row is the anchor, see activateAnchorSliders.
    anchorOpacitySlider->deactivate();
  } // Orx_Input_Slider* anchorOpacitySlider
  { noiseSuppressionSlider = valueSlider(
        190, _("Noise suppression"),
        _("Noise suppression steers the precision of the calculations. A higher value gives "
          "better noise suppression but needs more calculation time also."),
        1, 5, 1, defaultNoiseSuppression);
    noiseSuppressionSlider->deactivate();
  } // Orx_Input_Slider* noiseSuppressionSlider
  endStatisticsAndList();
  end();
}

// Removes the panel from the set that connectSignals added it to, so the set never holds a
// destroyed panel.
separationBlendingUI::~separationBlendingUI() { redrawAfterTask.erase(this); }

void separationBlendingUI::connectSignals() {
  connectStatistics();
  // The exposure range stays zero until recomputeExposures fills it from rows.
  exposureMax = exposureMin = exposureSpan = 0;
  setMinResponse(0);
  setMaxResponse(0);
  defaultsButton->deactivate();
  separationMaskButton->value(0);
  autoButton->setonly();
  // Exif stays off until enableExif allows it and every image has a light value.
  exifButton->deactivate();
  setSliderValue(transitionRangeSlider, defaultTransitionRange);
  setSliderValue(anchorOpacitySlider, defaultAnchorOpacity);
  setSliderValue(noiseSuppressionSlider, defaultNoiseSuppression);
  for (Fl_Widget* w : {transitionRangeSlider, anchorOpacitySlider, noiseSuppressionSlider})
    w->deactivate();
  // Each control's action, then its change report.
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) {
    setDefaults();
    signal_changed.emit();
  });
  // The mask toggle only reports; its state is read later through separationMask.
  separationMaskButton->signal_clicked.connect([this](Fl_Widget*) { signal_changed.emit(); });
  transitionRangeSlider->signal_value_changed.connect([this](double v) {
    setTransitionRange(v);
    signal_changed.emit();
  });
  // Opacity and noise suppression report on signal_anchor_changed, as the anchor toggle does,
  // instead of signal_changed.
  anchorOpacitySlider->signal_value_changed.connect([this](double v) {
    setAnchorOpacity(v);
    signal_anchor_changed.emit();
  });
  noiseSuppressionSlider->signal_value_changed.connect([this](double v) {
    setNoiseSuppression(v);
    signal_anchor_changed.emit();
  });
  autoButton->signal_clicked.connect([this](Fl_Widget*) {
    selectAutoExposure();
    signal_changed.emit();
  });
  exifButton->signal_clicked.connect([this](Fl_Widget*) {
    selectExifExposure();
    signal_changed.emit();
  });
  // The mask shows the ranges of the selected rows.
  const auto maskFollows = [this] {
    // Reports only while the mask is on, since only then do the selected rows change what is
    // shown.
    if (separationMask()) signal_changed.emit();
  };
  signal_selection.connect(maskFollows);
  signal_no_selection.connect(maskFollows);
  modal_root = true;
  redrawAfterTask.insert(this);
}

Orx_Expose_Layer* separationBlendingUI::createRow(const orx::Image& image) {
  // Clears the current group so the new row is not added automatically to whatever group happens
  // to be open.
  Orx_Group::current(nullptr);
  auto* row = new Orx_Separation_Layer(0, 0, 400, 85);
  row->attachImage(image);
  connectRowSignals(row);
  row->signal_anchor_toggled.connect([this, row] {
    onAnchorToggled(row);
    signal_anchor_changed.emit();
  });
  // First moves the other selected rows' limits by this slider's step, then recomputes with this
  // row as the moved one.
  row->signal_separation_changed.connect([this, row](double) {
    onSeparationSliderDragged(row);
    onSeparationSliderMoved(row);
    signal_changed.emit();
  });
  row->signal_white_balance_reference.connect([this, row] {
    onWhiteBalanceReference(row);
    signal_changed.emit();
  });
  return row;
}

Orx_Separation_Layer* separationBlendingUI::separationRow(int index) const {
  // The cast holds because createRow makes every row an Orx_Separation_Layer.
  return static_cast<Orx_Separation_Layer*>(row(index));
}

void separationBlendingUI::updateControls() {
  const int rows = rowCount();
  updateStatistics();
  // With no rows the exposure range is zeroed, since no recompute will overwrite it.
  if (rows == 0) exposureMax = exposureMin = exposureSpan = 0;
  setActive(defaultsButton, rows > 0);
  // Separating needs at least two rows, so the mask, exposure source and transition range stay
  // inactive with one; Defaults needs just one.
  for (Fl_Widget* w : {static_cast<Fl_Widget*>(separationMaskButton),
                       static_cast<Fl_Widget*>(exposureGroup),
                       static_cast<Fl_Widget*>(transitionRangeSlider)})
    setActive(w, rows > 1);
  // Only an empty panel forces the anchor sliders off; otherwise activateAnchorSliders decides.
  if (rows == 0) {
    anchorOpacitySlider->deactivate();
    noiseSuppressionSlider->deactivate();
  }
}

void separationBlendingUI::setDefaults() {
  separationMaskButton->value(0);
  autoButton->setonly();
  setSliderValue(transitionRangeSlider, defaultTransitionRange);
  setSliderValue(anchorOpacitySlider, defaultAnchorOpacity);
  setSliderValue(noiseSuppressionSlider, defaultNoiseSuppression);
  for (Fl_Widget* w : {transitionRangeSlider, anchorOpacitySlider, noiseSuppressionSlider})
    w->deactivate();
  // resetRows must set maxima and limits before recomputeExposures estimates from them;
  // updateControls then settles activation for the row count.
  resetRows();
  recomputeExposures();
  updateControls();
}

void separationBlendingUI::resetRows() {
  if (rowCount() == 0) return;
  // Exif is preferred whenever it is usable, otherwise Auto.
  setActive(exifButton, exifUsable());
  if (exifUsable()) exifButton->setonly();
  else autoButton->setonly();
  const ImageData& first = row(0)->imageData();
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Separation_Layer* r = separationRow(i);
    const ImageData& image = r->imageData();
    r->setSelected(false);
    r->setIncluded(true);
    r->separationSlider[r->currentChannel]->activate();
    r->histogramDisplay->barColor = fl_color_average(136, r->histogramDisplay->color(), 0.5f);
    r->histogramDisplay->band1 = true;
    r->whiteBalanceReference->value(0);
    for (int c = 0; c < 3; ++c) {
      // Every row starts at the first row's maxima. For example, a first-row green maximum of 2.0
      // gives every row a relative EV of 1.9, and a row whose image maximum is 3.0 gets
      // channelMaximum 2.9 and limit 1.9 (0.1 below for row 0 instead).
      r->setRelativeEv(c, first.maximum[c] - exposureMargin);
      r->channelMaximum[c] = image.maximum[c] - exposureMargin;
      r->setChannelLimit(c, image.maximum[c] - (i == 0 ? exposureMargin : lowerRowMargin));
    }
  }
  resetAnchors();
}

void separationBlendingUI::resetAnchors() {
  // Anchors are only offered under Exif; under Auto every toggle is both cleared and disabled.
  const bool exif = !isAutoExposure();
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Check_Button* toggle = separationRow(i)->anchorToggle;
    toggle->value(0);
    setActive(toggle, exif);
  }
  activateAnchorSliders();
}

void separationBlendingUI::activateAnchorSliders() {
  bool any = false;
  for (int i = 0; i < rowCount(); ++i) any |= separationRow(i)->isAnchor();
  setActive(anchorOpacitySlider, any);
  setActive(noiseSuppressionSlider, any);
}

void separationBlendingUI::recomputeExposures(const Orx_Expose_Layer* moved) {
  orx::ExposureRows rows = includedRows();
  // Without included rows the previous ranges and bands are left as they were.
  if (rows.empty()) return;
  // Auto also builds matching curves and channel offsets, which rowSnapshot copies only under
  // Auto.
  if (isAutoExposure()) {
    orx::estimateExposureAuto(rows, moved, exposureMargin);
    orx::buildMatchingCurves(rows);
    orx::computeChannelOffsets(rows);
  } else {
    orx::estimateExposureExif(rows, moved, exposureMargin);
  }
  orx::exposureSpan(rows, exposureMax, exposureMin, exposureSpan);
  const orx::ExposureRowData* first = rows.front();
  const orx::ExposureRowData* last = rows.back();
  // The channel is the last included row's current channel, and it is used for every row.
  const int c = last->currentChannel;
  const ImageData& lastImage = last->imageData();
  const double hi = first->channelMaximum[c];
  // The low end is the last row's maximum lowered by its image's full dynamic range. For example,
  // channelMaximum 0.9 with an image maximum of 1.0 and minimum of -11.0 gives -11.1.
  const double lo = last->channelMaximum[c] - (lastImage.maximum[c] - lastImage.minimum[c]);
  for (orx::ExposureRowData* data : rows) {
    auto* r = static_cast<Orx_Expose_Layer*>(data);
    r->histogramDisplay->setRange(lo, hi);
    // Each display is shifted by how far its row lies below the highest exposure.
    r->histogramDisplay->evOffset = exposureMax - r->relativeEv(c);
    for (Orx_Slider* slider : r->separationSlider) slider->bounds(lo, hi);
  }
  arrangeTransitionBands();
}

void separationBlendingUI::arrangeTransitionBands() {
  orx::ExposureRows rows = includedRows();
  if (rows.empty()) return;
  const orx::ExposureRowData* last = rows.back();
  const int c = last->currentChannel;
  const ImageData& lastImage = last->imageData();
  const double lo = last->channelMaximum[c] - (lastImage.maximum[c] - lastImage.minimum[c]);
  // Sorts only this local list of row pointers, leaving the panel's row order unchanged;
  // stable_sort keeps equal exposures in list order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) {
    return a->relativeEv(a->currentChannel) < b->relativeEv(b->currentChannel);
  });
  const double t = transitionRange();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto* display = static_cast<Orx_Expose_Layer*>(rows[i])->histogramDisplay;
    // With a transition range of 0.5 and the next lower row's limit at 2.0, this band starts at
    // 1.5. The top row's band ends at its channel maximum instead of its limit.
    display->band1Low = i == 0 ? lo : rows[i - 1]->channelLimit(c) - t;
    display->band1High = i + 1 == rows.size() ? rows[i]->channelMaximum[c] : rows[i]->channelLimit(c);
    display->redraw();
  }
}

void separationBlendingUI::refresh() {
  if (rowCount() > 0 && !includedRows().empty()) recomputeExposures();
}

bool separationBlendingUI::exifUsable() const {
  // An image without a light value would get an Exif exposure far off any scale.
  return exifAllowed_ && orx::hasLightValues(allRows());
}

void separationBlendingUI::forceAutoExposure() {
  exifAllowed_ = false;
  // If Exif was shown, switching to Auto also resets anchors and recomputes; under Auto only the
  // anchors are reset.
  exifButton->deactivate();
  if (!isAutoExposure()) {
    selectAutoExposure();
  } else {
    resetAnchors();
  }
}

void separationBlendingUI::enableExif() {
  exifAllowed_ = true;
  // Allowing Exif still leaves the button inactive while any image lacks a light value.
  setActive(exifButton, exifUsable());
}

bool separationBlendingUI::isAutoExposure() const { return autoButton->value() != 0; }

void separationBlendingUI::selectAutoExposure() {
  autoButton->setonly();
  resetAnchors();
  recomputeExposures();
}

void separationBlendingUI::selectExifExposure() {
  // Falls back to Auto, which resets anchors and recomputes.
  if (!exifUsable()) {
    selectAutoExposure();
    return;
  }
  exifButton->setonly();
  // Anchor toggles become usable but keep their current values.
  for (int i = 0; i < rowCount(); ++i) separationRow(i)->anchorToggle->activate();
  recomputeExposures();
}

// Reads the input part; setSliderValue keeps it equal to the slider.
double separationBlendingUI::transitionRange() const { return transitionRangeSlider->input->value(); }

void separationBlendingUI::setTransitionRange(double ev) {
  setSliderValue(transitionRangeSlider, ev);
  arrangeTransitionBands();
}

double separationBlendingUI::anchorOpacity() const { return anchorOpacitySlider->input->value(); }

void separationBlendingUI::setAnchorOpacity(double value) {
  setSliderValue(anchorOpacitySlider, value);
}

double separationBlendingUI::noiseSuppression() const {
  return noiseSuppressionSlider->input->value();
}

void separationBlendingUI::setNoiseSuppression(double value) {
  // Rounds before clamping, so 2.6 becomes 3; a NaN stays NaN and is refused by setSliderValue.
  setSliderValue(noiseSuppressionSlider, std::round(value));
}

bool separationBlendingUI::separationMask() const { return separationMaskButton->value() != 0; }

bool separationBlendingUI::isAnchor(const Orx_Expose_Layer* r) const {
  return static_cast<const Orx_Separation_Layer*>(r)->isAnchor();
}

void separationBlendingUI::setAnchor(Orx_Expose_Layer* r, bool on) {
  // Under Auto the toggle is always set off, whatever `on` asks.
  static_cast<Orx_Separation_Layer*>(r)->anchorToggle->value(on && !isAutoExposure() ? 1 : 0);
}

void separationBlendingUI::onAnchorToggled(Orx_Expose_Layer* r) {
  // Turning one anchor on turns every other row's anchor off; turning it off touches no other row.
  if (isAnchor(r))
    for (int i = 0; i < rowCount(); ++i)
      if (row(i) != r) separationRow(i)->anchorToggle->value(0);
  activateAnchorSliders();
  // Draws the toggle changes at once instead of waiting for the event loop.
  Fl::flush();
}

void separationBlendingUI::onSeparationSliderDragged(Orx_Expose_Layer* r) {
  Orx_Slider* slider = r->separationSlider[r->currentChannel];
  // A press (or a key step) starts from the slider's previous value; a drag goes on from
  // the last report.
  if (r != draggedRow_ || Fl::event() != FL_DRAG) lastReported_ = slider->pressValue();
  draggedRow_ = r;
  // With a press value of 1.0 and reports of 1.2 then 1.5, the steps are 0.2 and 0.3, so the
  // linked rows move 0.5 in total.
  const double d = slider->value() - lastReported_;
  lastReported_ = slider->value();
  // Other rows follow only when the moved row is itself selected.
  if (!r->selected) return;
  for (int i = 0; i < rowCount(); ++i) {
    Orx_Expose_Layer* other = row(i);
    if (other == r || !other->selected) continue;
    // All three channel limits move, not only the shown channel's.
    for (int g = 0; g < 3; ++g) other->setChannelLimit(g, other->channelLimit(g) + d);
  }
}

void separationBlendingUI::onSeparationSliderMoved(Orx_Expose_Layer* r) { recomputeExposures(r); }

namespace {

// The row's values as the kernels read them, its matching tables copied as plain tables.
orx::SeparationRow rowSnapshot(const Orx_Expose_Layer* r, bool autoExposure) {
  orx::SeparationRow s;
  s.included = r->isIncluded();
  s.selected = r->selected;
  s.anchor = static_cast<const Orx_Separation_Layer*>(r)->isAnchor();
  // The snapshot carries channel 1's relative EV only.
  s.relativeEv = r->relativeEv(1);
  for (int c = 0; c < 3; ++c) {
    s.limits[c] = r->channelLimit(c);
    s.channelOffsets[c] = r->channelOffset[c];
    s.wbOffsets[c] = r->whiteBalanceOffset[c];
    if (!autoExposure) continue;
    // Matching tables exist only under Auto, where recomputeExposures builds them, so Exif
    // snapshots leave them empty.
    s.matching[c] = std::make_shared<const orx::CellTable>(r->matchingCurve[c].cellTable());
  }
  return s;
}

}  // namespace

void separationBlendingUI::toMergedIntensity(float v[3], const Orx_Expose_Layer* r,
                                             double referenceEv) const {
  const bool autoExposure = isAutoExposure();
  orx::toMergedIntensity(v, rowSnapshot(r, autoExposure), autoExposure, referenceEv);
}

orx::SeparationSettings separationBlendingUI::separationSettings(
    const std::vector<orx::Image>& loadedImages) const {
  orx::SeparationSettings settings;
  settings.autoExposure = isAutoExposure();
  settings.mask = separationMask();
  settings.transitionRange = transitionRange();
  settings.anchorOpacity = anchorOpacity();
  settings.noiseSuppression = noiseSuppression();
  settings.maxResponse = float(maxResponse());
  // Rows keep panel order; those whose image is not among loadedImages are skipped, and identity
  // is that image's index.
  for (int i = 0; i < rowCount(); ++i) {
    const Orx_Expose_Layer* r = row(i);
    const int identity = identityOf(*r, loadedImages);
    if (identity < 0) continue;
    orx::SeparationRow copy = rowSnapshot(r, settings.autoExposure);
    copy.image = identity;
    settings.rows.push_back(std::move(copy));
  }
  return settings;
}
