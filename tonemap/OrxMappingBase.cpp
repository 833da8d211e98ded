/*
 * Builds and runs the controls shared by every operator panel: a scrolled column of Exposure,
 * Dynamic Range, Black Point, White Point, Brightness and Contrast rows, a tone curve drawn over a
 * histogram, then Saturation and Color Contrast. The four range controls are not stored as
 * absolute curve positions. Each handler applies the difference from the value it last applied to
 * the tone curve's visible window, so the window and the lastExposure_, lastDynamicRange_,
 * lastBlackPoint_ and lastWhitePoint_ members must always move together. setInputRange fixes the
 * reference frame from the image's EV width, showMappingHistogram supplies the measured histogram
 * and the Black and White Point limits, and mappingSettings hands the current state to the engine.
 * Post-processing state travels as a PostProcessingRecord, and change marks on the controls tell
 * the owner what the user touched.
 */
#include "tonemap/OrxMappingBase.h"

#include <FL/Fl.H>
#include <sigc++/adaptors/hide.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "base/evRange.h"
#include "base/i18n.h"
#include "plot/Orx_Histogram.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "plot/OrxHistogramAxisScaling.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/changeMark.h"

// Written by setLevelCount of any panel, so every panel shares this one band count.
int frequencyBandCount = 0;

namespace {

// The visible window of the tone curve never gets narrower than this, in EV.
constexpr double minimumWindow = 0.1;
constexpr double referenceYmin = orx::toneReferenceYmin;
constexpr double referenceYmax = orx::toneReferenceYmax;

// makeControl reads each spec as label, tooltip, minimum, maximum, step and initial value; N_ only
// marks the strings, and _() translates them when the control is built.
const OrxMappingBase::ControlSpec exposureSpec = {
    N_("Exposure"),
    N_("Shifts the output EV range up/down. This corresponds to changing the exposure settings "
       "of a camera."),
    -8, 16, 0.1, 0};
const OrxMappingBase::ControlSpec dynamicRangeSpec = {
    N_("Dynamic Range"),
    N_("Widens/narrows the output EV range. Use this to adapt to the dynamic range of the "
       "output device."),
    4, 16, 0.1, 8};
const OrxMappingBase::ControlSpec blackPointSpec = {
    N_("Black Point"), N_("Widens/narrows the left end of the input EV range."), 0, 1, 0.1, 0};
const OrxMappingBase::ControlSpec whitePointSpec = {
    N_("White Point"), N_("Widens/narrows the right end of the input EV range."), 0, 1, 0.1, 0};
const OrxMappingBase::ControlSpec brightnessSpec = {N_("Brightness"), N_("Regulates image brightness."), -5, 5,
                                    0.01, 0};
const OrxMappingBase::ControlSpec contrastSpec = {N_("Contrast"), N_("Regulates image contrast."), -5, 5, 0.01, 0};
const OrxMappingBase::ControlSpec saturationSpec = {N_("Saturation "), N_("Regulates the color saturation."), 0,
                                    2, 0.02, 1};
const OrxMappingBase::ControlSpec colorContrastSpec = {
    N_("Color Contrast"), N_("Regulates the contrast of colored regions."), 0, 10, 0.1, 5};

double bounded(double v, double a, double b) {
  // Clamps v into the interval between a and b, whichever of them is larger; for example
  // bounded(7, 5, 0) gives 5 and bounded(-1, 0, 5) gives 0.
  return std::min(std::max(v, std::min(a, b)), std::max(a, b));
}

bool hasChange(const Orx_Input_Slider* control) {
  // A control counts as changed if either its input field or its slider carries a change mark.
  return orx::hasChangeMark(control->input) || orx::hasChangeMark(control->slider);
}

void clearChange(Orx_Input_Slider* control) {
  orx::clearChangeMark(control->input);
  orx::clearChangeMark(control->slider);
}

}  // namespace

Orx_Input_Slider* OrxMappingBase::makeControl(int X, int Y, const ControlSpec& spec) {
  Orx_Input_Slider* o = new Orx_Input_Slider(X, Y, 170, 20, _(spec.label));
  o->tooltip(_(spec.tooltip));
  o->align(FL_ALIGN_RIGHT);
  o->labelsize(12);
  o->input->textsize(12);
  o->input->box(FL_DOWN_BOX);
  o->slider->box(FL_DOWN_BOX);
  o->slider->type(FL_HOR_SLIDER);
  // Field and slider get the same range and step, so setValue can keep them showing one value.
  for (Fl_Valuator* v : {static_cast<Fl_Valuator*>(o->input), static_cast<Fl_Valuator*>(o->slider)}) {
    v->range(spec.min, spec.max);
    v->step(spec.step);
  }
  o->input->value(spec.value);
  o->slider->value(spec.value);
  return o;
}

// A horizontal row of the rows block: the control 22 pixels in from the left.
Orx_Input_Slider* OrxMappingBase::makeRow(int X, int Y, const ControlSpec& spec) {
  // The 22-pixel start margin lines the control up with Exposure, which sits after the 20-pixel
  // collapse button and 2 pixels of spacing.
  Orx_Group* row = new Orx_Group(X, Y, 192, 20);
  row->direction = 2;
  row->start_margin = 22;
  Orx_Input_Slider* o = makeControl(X + 22, Y, spec);
  row->end();
  return o;
}

OrxMappingBase::OrxMappingBase(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  modal_root = true;
  { scroll = new Orx_Scroll(X, Y, W, H);
    scroll->type(Fl_Scroll::VERTICAL);
    { pack = new Orx_Group(X, Y, W, H);
      pack->direction = 1;
      pack->start_margin = 15;
      pack->end_margin = 5;
      pack->spacing = 20;
      { intensityGroup = new Orx_Group(X, Y, W, H, _("Intensity Domain"));
        intensityGroup->direction = 2;
        intensityGroup->box(FL_FLAT_BOX);
        intensityGroup->labelsize(14);
        intensityGroup->align(FL_ALIGN_TOP_LEFT);
        intensityGroup->modal_root = true;
        { Orx_Group* o = new Orx_Group(X, Y, W, H);
          o->direction = 1;
          o->start_margin = 10;
          o->end_margin = 10;
          o->spacing = 10;
          { rowsBlock = new Orx_Group(X, Y, W, H);
            rowsBlock->direction = 1;
            rowsBlock->spacing = 2;
            { Orx_Group* row = new Orx_Group(X, Y, 192, 20);
              row->direction = 2;
              row->spacing = 2;
              { curveCollapse = new OrxCollapseButton(X, Y, 20, 20);
                curveCollapse->labeltype(FL_NORMAL_LABEL);
                curveCollapse->align(FL_ALIGN_CENTER);
                curveCollapse->labelsize(10);
                curveCollapse->signal_clicked.connect(
                    sigc::mem_fun(*this, &OrxMappingBase::onCurveCollapseClicked));
              } // OrxCollapseButton* curveCollapse
              { exposure = makeControl(X + 22, Y, exposureSpec);
                exposure->signal_value_changed.connect(
                    sigc::mem_fun(*this, &OrxMappingBase::onExposureChanged));
              } // Orx_Input_Slider* exposure
              row->end();
            } // Orx_Group* row
            { dynamicRange = makeRow(X, Y, dynamicRangeSpec);
              dynamicRange->signal_value_changed.connect(
                  sigc::mem_fun(*this, &OrxMappingBase::onDynamicRangeChanged));
            } // Orx_Input_Slider* dynamicRange
            { blackPoint = makeRow(X, Y, blackPointSpec);
              blackPoint->signal_value_changed.connect(
                  sigc::mem_fun(*this, &OrxMappingBase::onBlackPointChanged));
            } // Orx_Input_Slider* blackPoint
            { whitePoint = makeRow(X, Y, whitePointSpec);
              whitePoint->signal_value_changed.connect(
                  sigc::mem_fun(*this, &OrxMappingBase::onWhitePointChanged));
            } // Orx_Input_Slider* whitePoint
            { brightness = makeRow(X, Y, brightnessSpec);
            } // Orx_Input_Slider* brightness
            { contrast = makeRow(X, Y, contrastSpec);
            } // Orx_Input_Slider* contrast
            { curveBlock = new Orx_Group(X, Y, 297, 250);
              curveBlock->direction = 2;
              curveBlock->start_margin = 22;
              { Orx_Group* o = new Orx_Group(X + 22, Y, 275, 250);
                o->direction = 1;
                o->end_margin = 4;
                o->spacing = 4;
                { Orx_Group* o = new Orx_Group(X + 22, Y, 275, 200);
                  { histogramDisplay = new Orx_Histogram_Display(X + 22, Y, 275, 200);
                    histogramDisplay->box(FL_DOWN_BOX);
                    histogramDisplay->color(51);
                    histogramDisplay->barColor = fl_color_average(136, 51, 0.5);
                    histogramDisplay->setMargins(10, 20, 20, 20);
                    // Both plot widgets are registered for a redraw after background tasks, and
                    // the destructor must remove them again.
                    redrawAfterTask.insert(histogramDisplay);
                  } // Orx_Histogram_Display* histogramDisplay
                  { toneCurve = new OrxCurves(X + 22, Y, 275, 200);
                    toneCurve->box(FL_NO_BOX);
                    toneCurve->showAxis = true;
                    toneCurve->setMargins(10, 20, 20, 20);
                    redrawAfterTask.insert(toneCurve);
                    // Every curve change repaints the histogram underneath, which shows through
                    // the curve's FL_NO_BOX.
                    toneCurve->signal_changed.connect(
                        sigc::mem_fun(*histogramDisplay, &Fl_Widget::redraw));
                    // A user edit refreshes the histogram to the curve's visible range before
                    // post-processing listeners hear of it.
                    toneCurve->signal_edited.connect([this](Fl_Widget*) {
                      updateHistogramRange();
                      emitPostProcessingChanged();
                    });
                  } // OrxCurves* toneCurve
                  o->end();
                } // Orx_Group* o
                { axisScaling = new OrxHistogramAxisScaling(X + 22, Y, 275, 12);
                  axisScaling->signal_changed.connect(
                      sigc::mem_fun(*this, &OrxMappingBase::onAxisScalingChanged));
                } // OrxHistogramAxisScaling* axisScaling
                { pointLinkage = new OrxCurvePointLinkage(X + 22, Y, 275, 12);
                  pointLinkage->signal_changed.connect(
                      sigc::mem_fun(*this, &OrxMappingBase::onPointLinkageChanged));
                } // OrxCurvePointLinkage* pointLinkage
                o->end();
              } // Orx_Group* o
              curveBlock->end();
            } // Orx_Group* curveBlock
            rowsBlock->end();
          } // Orx_Group* rowsBlock
          { saturationSlider = makeRow(X, Y, saturationSpec);
            saturationSlider->signal_value_changed.connect(
                sigc::mem_fun(*this, &OrxMappingBase::onSaturationChanged));
          } // Orx_Input_Slider* saturationSlider
          o->end();
        } // Orx_Group* o
        intensityGroup->end();
      } // Orx_Group* intensityGroup
      { colorContrastSlider = makeControl(X, Y, colorContrastSpec);
      } // Orx_Input_Slider* colorContrastSlider
      pack->end();
    } // Orx_Group* pack
    scroll->end();
  } // Orx_Scroll* scroll
  resizable(scroll);
  end();
  // These connections come after each control's own handler, and sigc calls slots in connection
  // order, so the curve window has already moved when post-processing listeners run.
  for (Orx_Input_Slider* o : {exposure, dynamicRange, blackPoint, whitePoint, brightness,
                              contrast, saturationSlider})
    o->signal_value_changed.connect(
        sigc::hide(sigc::mem_fun(*this, &OrxMappingBase::emitPostProcessingChanged)));
  curveCollapse->signal_clicked.connect(
      sigc::hide(sigc::mem_fun(*this, &OrxMappingBase::emitPostProcessingChanged)));
  pointLinkage->signal_changed.connect(
      sigc::mem_fun(*this, &OrxMappingBase::emitPostProcessingChanged));
  // Input widths are settled before orx::layout packs the column. The scroll is then sized to the
  // packed width plus 40, and resize centres it.
  alignInputs({});
  orx::layout(pack);
  scroll->size(pack->w() + 40, H);
  resize(x(), y(), w(), h());
  // Runs last, once every widget exists, and puts the curve into the reference frame held at that
  // moment.
  resetDefaults();
}

void OrxMappingBase::alignInputs(const std::vector<Orx_Input_Slider*>& more) {
  std::vector<Orx_Input_Slider*> all{exposure,   dynamicRange,     brightness,
                                     contrast,   saturationSlider, colorContrastSlider};
  all.insert(all.end(), more.begin(), more.end());
  // Every input field gets one width: the widest that any control's range needs.
  int width = exposure->input->w();
  for (Orx_Input_Slider* o : all)
    width = std::max(width, o->inputWidthFor(o->input->minimum(), o->input->maximum()));
  // Black and White Point ranges change with each image, so their width is measured for plus or
  // minus imageRangeLimit rather than for their current range.
  for (Orx_Input_Slider* o : {blackPoint, whitePoint})
    width = std::max(width, o->inputWidthFor(-orx::imageRangeLimit, orx::imageRangeLimit));
  all.push_back(blackPoint);
  all.push_back(whitePoint);
  for (Orx_Input_Slider* o : all) o->setInputWidth(width);
}

OrxMappingBase::~OrxMappingBase() {
  redrawAfterTask.erase(histogramDisplay);
  redrawAfterTask.erase(toneCurve);
  // A collapsed curve block has been removed from rowsBlock and has no parent, so no group would
  // delete it.
  if (!curveBlock->parent()) delete curveBlock;
}

void OrxMappingBase::resize(int X, int Y, int W, int H) {
  Orx_Group::resize(X, Y, W, H);
  // The scroll is centred horizontally and stretched down to the parent's bottom edge, or to this
  // group's own bottom when there is no parent; its height is never negative.
  const int bottom = parent() ? parent()->y() + parent()->h() : Y + H;
  scroll->resize(X + (W - scroll->w()) / 2, scroll->y(), scroll->w(),
                 std::max(0, bottom - scroll->y()));
}

void OrxMappingBase::setValue(Orx_Input_Slider* control, double v) {
  control->input->value(v);
  control->slider->value(v);
}

// Widened to hold the value shown: a slider whose range left it out would sit at an end
// while its field shows the value in use.
void OrxMappingBase::setRange(Orx_Input_Slider* control, double min, double max) {
  // The range is widened to include the current value; for example, value 7 with a requested range
  // of 0 to 5 gives a range of 0 to 7.
  const double v = control->input->value();
  control->input->range(std::min(min, v), std::max(max, v));
  control->slider->range(std::min(min, v), std::max(max, v));
}

double OrxMappingBase::withinRange(const Orx_Input_Slider* control, double v) {
  // Clamps to the input field's range, which makeControl and setRange set the same as the
  // slider's.
  return bounded(v, control->input->minimum(), control->input->maximum());
}

// Two 1-pixel lines, light over dark.
Orx_Group* makeDivider(int X, int Y, int W) {
  Orx_Group* o = new Orx_Group(X, Y, W, 2);
  { Orx_Box* line = new Orx_Box(X, Y, W, 1, "down");
    line->box(FL_THIN_UP_BOX);
    line->labeltype(FL_NO_LABEL);
  } // Orx_Box* line
  { Orx_Box* line = new Orx_Box(X, Y + 1, W, 1, "up");
    line->box(FL_THIN_DOWN_BOX);
    line->labeltype(FL_NO_LABEL);
  } // Orx_Box* line
  o->end();
  return o;
}

Orx_Button* OrxMappingBase::buildHeader(const char* defaultsTooltip, int top) {
  Orx_Button* defaults;
  // top is measured from this group's own y.
  const int Y = y() + top;
  // begin() reopens this group so the header becomes one of its children; end() closes it again.
  begin();
  { Orx_Group* header = new Orx_Group(x(), Y, w(), 50);
    { Orx_Group* o = makeDivider(x(), Y, w());
      // The divider above the button is created hidden; only the one under it, at Y + 38, is
      // shown.
      o->hide();
    } // Orx_Group* o
    { defaults = new Orx_Button(x() + 10, Y + 10, 70, 20, _("Defaults"));
      defaults->tooltip(defaultsTooltip);
      defaults->labelsize(12);
      orx::widenToLabel(defaults);
      defaults->align(FL_ALIGN_INSIDE);
      // Raised while set, sunken while pressed.
      defaults->box(FL_DOWN_BOX);
      defaults->down_box(FL_UP_BOX);
      // The button starts in the set state.
      defaults->value(1);
    } // Orx_Button* defaults
    makeDivider(x(), Y + 38, w());
    header->end();
  } // Orx_Group* header
  end();
  // The scroll moves down below the 50-pixel header and loses top + 50 pixels of height, clamped
  // at zero.
  scroll->resize(scroll->x(), Y + 50, scroll->w(), std::max(0, scroll->h() - top - 50));
  return defaults;
}

void OrxMappingBase::setInputRange(double min, double max) {
  const double width = max - min;
  // Zero, negative, NaN and infinite widths are ignored and keep the old frame.
  if (!(width > 0) || !std::isfinite(width)) return;
  // The frame ends at 0 EV and spans the image's width; for example, min -3 and max 9 give x from
  // -12 to 0.
  referenceXmin_ = -width;
  referenceXmax_ = 0.0;
  toneCurve->setUserRange(referenceXmin_, referenceYmin, referenceXmax_, referenceYmax);
  // Setting the range by code does not count as a user change of the curve.
  orx::clearChangeMark(toneCurve);
  updateHistogramRange();
}

void OrxMappingBase::setLevelCount(int n) { frequencyBandCount = n; }

OrxMappingBase::Frame OrxMappingBase::visibleRange() const {
  // Filled as xmin, xmax, ymin, ymax from the curve's current window.
  return {toneCurve->PadtoX(toneCurve->GetX1()), toneCurve->PadtoX(toneCurve->GetX2()),
          toneCurve->PadtoY(toneCurve->GetY1()), toneCurve->PadtoY(toneCurve->GetY2())};
}

double OrxMappingBase::colorContrast() const { return colorContrastSlider->input->value(); }
double OrxMappingBase::saturation() const { return saturationSlider->input->value(); }

orx::MappingSettings OrxMappingBase::mappingSettings() const {
  orx::MappingSettings s;
  s.colorContrast = colorContrast();
  s.saturation = saturation();
  // The tables and LUT are the ones last stored in this panel's members by the owner, passed on as
  // they are.
  s.tables = mappingTables;
  s.toneLut = toneLut;
  s.toneCurve = toneCurveValues();
  return s;
}

// The display gets a copy of its own: the engine's tables may be dropped as soon as this
// returns.
void OrxMappingBase::showMappingHistogram(const std::shared_ptr<const orx::CellTable>& histogram,
                                          double blackMax, double whiteMin) {
  shownHistogram_ = std::make_unique<Orx_Histogram>(*histogram);
  histogramDisplay->source = shownHistogram_.get();
  updateHistogramRange();
  // Black Point may range from -5 up to the measured blackMax, and White Point from whiteMin up to
  // 5, each widened by setRange to keep its current value.
  setRange(blackPoint, -5.0, blackMax);
  setRange(whitePoint, whiteMin, 5.0);
  histogramDisplay->redraw();
}

// The lookup normalises the points to the visible range, not to the reference range: the
// table is the curve as drawn, so an Exposure or Black Point move acts once, expanded or
// collapsed.
orx::ToneCurveState OrxMappingBase::toneCurveValues() const {
  orx::ToneCurveState c;
  for (const TMarker& m : toneCurve->points(false)) c.points.emplace_back(m.GetX(), m.GetY());
  c.kind = toneCurve->splineKind();
  c.reference = {referenceXmin_, referenceYmin, referenceXmax_, referenceYmax};
  const Frame f = visibleRange();
  c.visible = {f.xmin, f.ymin, f.xmax, f.ymax};
  c.collapsed = curveCollapse->value() != 0;
  c.brightness = brightness->input->value();
  c.contrast = contrast->input->value();
  c.dynamicRangeFollowsInput = dynamicRangeFollowsInput;
  c.dynamicRange = lastDynamicRange_;
  return c;
}

void OrxMappingBase::onExposureChanged(double v) {
  setValue(exposure, v);
  // Shifts the whole output window by the change; going from 0 to 1.5 moves both ymin and ymax up
  // by 1.5.
  const double d = v - lastExposure_;
  lastExposure_ = v;
  const Frame f = visibleRange();
  toneCurve->setYRange(f.ymin + d, f.ymax + d);
}

void OrxMappingBase::onDynamicRangeChanged(double v) {
  setValue(dynamicRange, v);
  // Only the lower end moves: going from 8 to 10 lowers ymin by 2, widening the window downward,
  // while ymax stays.
  const double d = v - lastDynamicRange_;
  lastDynamicRange_ = v;
  const Frame f = visibleRange();
  toneCurve->setYRange(f.ymin - d, f.ymax);
}

// A move that would leave the window narrower than minimumWindow stops there, and the
// control shows the value actually applied.
void OrxMappingBase::onBlackPointChanged(double v) {
  const Frame f = visibleRange();
  // For example, with a window from -12 to 0 and a requested step of 13, d = min(13, 11.9) = 11.9,
  // which leaves xmin at -0.1 and the control at the old value plus 11.9.
  const double d = std::min(v - lastBlackPoint_, (f.xmax - f.xmin) - minimumWindow);
  lastBlackPoint_ += d;
  setValue(blackPoint, lastBlackPoint_);
  toneCurve->setXRange(f.xmin + d, f.xmax);
  updateHistogramRange();
}

void OrxMappingBase::onWhitePointChanged(double v) {
  const Frame f = visibleRange();
  // The mirror case: d is never below -(width - 0.1), so xmax never comes closer than 0.1 EV to
  // xmin.
  const double d = std::max(v - lastWhitePoint_, -((f.xmax - f.xmin) - minimumWindow));
  lastWhitePoint_ += d;
  setValue(whitePoint, lastWhitePoint_);
  toneCurve->setXRange(f.xmin, f.xmax + d);
  updateHistogramRange();
}

// Keeps field and slider in step; saturation() reads the field when mappingSettings is built.
void OrxMappingBase::onSaturationChanged(double v) { setValue(saturationSlider, v); }

void OrxMappingBase::onCurveCollapseClicked(Fl_Widget*) {
  setCurveCollapsed(curveCollapse->value() != 0);
}

void OrxMappingBase::setCurveCollapsed(bool collapsed) {
  curveCollapse->value(collapsed ? 1 : 0);
  if (collapsed) {
    // Collapsing detaches the block from rowsBlock and hides it. curveBlock was rowsBlock's last
    // child, so add puts it back in the same place.
    if (curveBlock->parent() == rowsBlock) rowsBlock->remove(curveBlock);
    curveBlock->hide();
  } else {
    if (curveBlock->parent() != rowsBlock) rowsBlock->add(curveBlock);
    curveBlock->show();
  }
  scroll->redraw();
}

void OrxMappingBase::onAxisScalingChanged() {
  // Any nonzero mode means a logarithmic y axis.
  histogramDisplay->SetLogy(axisScaling->mode() != 0);
  histogramDisplay->redraw();
  intensityGroup->redraw();
}

void OrxMappingBase::onPointLinkageChanged() { toneCurve->setSplineKind(pointLinkage->mode()); }

void OrxMappingBase::updateHistogramRange() {
  const Frame f = visibleRange();
  // The histogram always covers the curve's visible x window.
  histogramDisplay->setRange(f.xmin, f.xmax);
}

void OrxMappingBase::resetDefaults() {
  histogramDisplay->SetLogy(0);
  axisScaling->setMode(0);
  toneCurve->setPreset(2);
  toneCurve->setUserRange(referenceXmin_, referenceYmin, referenceXmax_, referenceYmax);
  // The linkage control follows whatever spline kind the preset chose.
  pointLinkage->setMode(toneCurve->splineKind());
  setValue(colorContrastSlider, colorContrastSpec.value);
  setValue(exposure, exposureSpec.value);
  // Each remembered value is reset together with its control, so the next handler call applies a
  // difference from the default.
  lastExposure_ = exposureSpec.value;
  setValue(dynamicRange, dynamicRangeSpec.value);
  lastDynamicRange_ = dynamicRangeSpec.value;
  for (Orx_Input_Slider* o : {blackPoint, whitePoint, brightness, contrast}) setValue(o, 0.0);
  lastBlackPoint_ = 0.0;
  lastWhitePoint_ = 0.0;
  setCurveCollapsed(false);
  setValue(saturationSlider, saturationSpec.value);
}

void OrxMappingBase::resetLimits() {
  // Only Exposure and Dynamic Range get back their spec limits, still widened to hold their
  // current values.
  for (const auto& [control, spec] : {std::pair{exposure, &exposureSpec},
                                      std::pair{dynamicRange, &dynamicRangeSpec}})
    setRange(control, spec->min, spec->max);
}

orx::PostProcessingRecord OrxMappingBase::postProcessingRecord() const {
  orx::PostProcessingRecord r;
  r.exposure = exposure->input->value();
  r.dynamicRange = dynamicRange->input->value();
  r.blackPoint = blackPoint->input->value();
  r.whitePoint = whitePoint->input->value();
  r.brightness = brightness->input->value();
  r.contrast = contrast->input->value();
  r.curveCollapsed = curveCollapse->value() != 0;
  r.curve = toneCurve->storedPoints();
  r.curveLinkage = toneCurve->splineKind();
  r.axisScaling = axisScaling->mode();
  r.saturation = saturationSlider->input->value();
  return r;
}

void OrxMappingBase::savePostProcessing(orx::json::Object& parent) const {
  orx::writePostProcessing(postProcessingRecord(), orx::addObject(parent, "PostProcessing"));
}

// Each value is applied within its control's range, so that a Dynamic Range of 0 or a huge
// Exposure cannot invert or collapse the curve's frame.
void OrxMappingBase::applyPostProcessing(const orx::PostProcessingRecord& r) {
  // Exposure and Dynamic Range go through their handlers, so the curve window moves by the
  // difference from the values last applied.
  if (r.exposure) onExposureChanged(withinRange(exposure, *r.exposure));
  if (r.dynamicRange) onDynamicRangeChanged(withinRange(dynamicRange, *r.dynamicRange));
  // Any stored Black and White Point is taken; the ranges then go back to the last measured
  // ends, widened to the loaded values.
  const double blackMax = blackPoint->input->maximum(), whiteMin = whitePoint->input->minimum();
  // Lifting the upper limit lets withinRange clamp a stored Black Point only from below. The next
  // setRange restores the measured maximum, widened to the loaded value; for example, blackMax 2
  // and a stored 3 load 3 with a range of -5 to 3.
  setRange(blackPoint, -5.0, DBL_MAX);
  if (r.blackPoint) {
    const double v = withinRange(blackPoint, *r.blackPoint);
    setValue(blackPoint, v);
    lastBlackPoint_ = v;
  }
  setRange(blackPoint, -5.0, blackMax);
  // The same for White Point, with its lower limit lifted instead.
  setRange(whitePoint, -DBL_MAX, 5.0);
  if (r.whitePoint) {
    const double v = withinRange(whitePoint, *r.whitePoint);
    setValue(whitePoint, v);
    lastWhitePoint_ = v;
  }
  setRange(whitePoint, whiteMin, 5.0);
  if (r.brightness) setValue(brightness, withinRange(brightness, *r.brightness));
  if (r.contrast) setValue(contrast, withinRange(contrast, *r.contrast));
  if (r.curve) toneCurve->setStoredPoints(*r.curve);
  if (r.curveLinkage) {
    toneCurve->setSplineKind(*r.curveLinkage);
    // The curve and the linkage control are set together so that they agree.
    pointLinkage->setMode(*r.curveLinkage);
  }
  if (r.axisScaling) {
    axisScaling->setMode(*r.axisScaling);
    histogramDisplay->SetLogy(*r.axisScaling != 0);
    histogramDisplay->redraw();
  }
  if (r.curveCollapsed) setCurveCollapsed(*r.curveCollapsed);
  if (r.saturation) setValue(saturationSlider, withinRange(saturationSlider, *r.saturation));
}

orx::OperatorRecord OrxMappingBase::operatorRecord() const {
  orx::OperatorRecord record;
  // Only the post-processing part is recorded here.
  record.postProcessing = postProcessingRecord();
  return record;
}

void OrxMappingBase::applyOperatorRecord(const orx::OperatorRecord& record) {
  // A record without a post-processing part changes nothing.
  if (record.postProcessing) applyPostProcessing(*record.postProcessing);
}

bool OrxMappingBase::loadPostProcessing(const orx::json::Object& parent, const std::string& key) {
  const orx::json::Value& stored = orx::findMember(parent, key);
  // A missing key, or a member that is not an object, returns false and leaves the panel as it is.
  if (stored.type() != orx::json::Type::Object) return false;
  applyPostProcessing(orx::readPostProcessing(stored.getObj()));
  return true;
}

bool OrxMappingBase::postProcessingChanged() const {
  for (const Orx_Input_Slider* o : {exposure, dynamicRange, blackPoint, whitePoint, brightness,
                                    contrast, saturationSlider})
    if (hasChange(o)) return true;
  // A change mark on a listed slider's field or slider, on the collapse button or on the curve
  // counts. setInputRange clears the curve's mark, so setting a new image's range does not count.
  return orx::hasChangeMark(curveCollapse) || orx::hasChangeMark(toneCurve);
}

// Clears the same marks that postProcessingChanged checks, so the next user change is counted from
// here.
void OrxMappingBase::clearPostProcessingChanged() {
  for (Orx_Input_Slider* o : {exposure, dynamicRange, blackPoint, whitePoint, brightness,
                              contrast, saturationSlider})
    clearChange(o);
  orx::clearChangeMark(curveCollapse);
  orx::clearChangeMark(toneCurve);
}
