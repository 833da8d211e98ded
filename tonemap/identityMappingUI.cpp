/*
 * Builds the Identity panel on the shared mapping base. Only a Defaults button is added, Color
 * Contrast is hidden, and every other base control except Exposure is deactivated. The input
 * range's width sets Exposure's upper bound and the Dynamic Range value. Settings go to and from
 * an "Identity" object through the operator record.
 */
#include "tonemap/identityMappingUI.h"

#include <cmath>

#include "base/i18n.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "plot/OrxHistogramAxisScaling.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"

identityMappingUI::identityMappingUI(int X, int Y, int W, int H, const char* L)
    : OrxMappingBase(X, Y, W, H, L) {
  dynamicRangeFollowsInput = true;
  defaultsButton = buildHeader(_("Resets all Identity mapping parameters to their default values."));
}

void identityMappingUI::connectSignals() {
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) {
    onDefaults();
    signal_changed.emit();
  });
  // The defaults are applied before the controls are deactivated, so the disabled controls still
  // show the default values.
  resetDefaults();
  colorContrastSlider->hide();
  // Exposure is not in this list, so it stays the one control the user can change; the listed ones
  // stay visible but take no input.
  for (Fl_Widget* o : {static_cast<Fl_Widget*>(dynamicRange), static_cast<Fl_Widget*>(blackPoint),
                       static_cast<Fl_Widget*>(whitePoint), static_cast<Fl_Widget*>(brightness),
                       static_cast<Fl_Widget*>(contrast), static_cast<Fl_Widget*>(curveCollapse),
                       static_cast<Fl_Widget*>(histogramDisplay), static_cast<Fl_Widget*>(toneCurve),
                       static_cast<Fl_Widget*>(axisScaling), static_cast<Fl_Widget*>(pointLinkage),
                       static_cast<Fl_Widget*>(saturationSlider)})
    o->deactivate();
}

void identityMappingUI::onDefaults() {
  // Exposure goes back to 0 through its own handler before the base defaults are restored.
  onExposureChanged(0.0);
  resetDefaults();
}

void identityMappingUI::setInputRange(double min, double max) {
  const double r = max - min;
  // A width that is zero, negative, NaN or infinite returns before anything changes. For example,
  // min = max = 3 gives r = 0, so the previous range stays.
  if (!(r > 0) || !std::isfinite(r)) return;
  setRange(exposure, 0.0, r);
  exposure->redraw();
  // Both halves of Dynamic Range get the new maximum before its handler sets the value to r. For
  // example, min -10 and max 2 give r = 12: Exposure spans 0..12 and Dynamic Range is 12.
  dynamicRange->input->maximum(r);
  dynamicRange->slider->maximum(r);
  onDynamicRangeChanged(r);
  OrxMappingBase::setInputRange(min, max);
}

void identityMappingUI::saveSettings(orx::json::Object& parent) const {
  orx::writeOperator(operatorRecord(), orx::addObject(parent, "Identity"));
}

void identityMappingUI::loadSettings(const orx::json::Object& parent) {
  const orx::json::Value& section = orx::findMember(parent, "Identity");
  // A missing "Identity" member, or one that is not an object, leaves the panel unchanged.
  if (section.type() == orx::json::Type::Object)
    applyOperatorRecord(orx::readOperator(section.getObj(), orx::OperatorKind::identity));
}
