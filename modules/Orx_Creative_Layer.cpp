/*
 * Adds a hidden exposure slider to the exposure row and ties the weighting curve's visibility to
 * the include state. attachImage sets the image and then hides the relative EV output.
 */
#include "modules/Orx_Creative_Layer.h"

#include "base/i18n.h"
#include "plot/OrxCurves.h"
#include "toolkit/Orx_Expand_Slider.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/Orx_Value_Output.h"

Orx_Creative_Layer::Orx_Creative_Layer(int X, int Y, int W, int H)
    : Orx_Expose_Layer(X, Y, W, H) {
  box(FL_ENGRAVED_BOX);
  begin();
  { exposureSlider = new Orx_Expand_Slider(15, 65, _("Exposure"));
    // The text input and the slider get the same setup, -8 to 8 EV in steps of 0.1 starting at 0,
    // so both halves agree on any value.
    for (Fl_Valuator* v : {static_cast<Fl_Valuator*>(exposureSlider->input),
                           static_cast<Fl_Valuator*>(exposureSlider->slider)}) {
      v->range(-8, 8);
      v->step(0.1);
      v->value(0);
    }
    // Value changes are forwarded straight to signal_exposure_changed.
    exposureSlider->signal_value_changed.connect(signal_exposure_changed.make_slot());
    exposureSlider->hide();
  } // Orx_Expand_Slider* exposureSlider
  end();
}

void Orx_Creative_Layer::setIncluded(bool included) {
  Orx_Expose_Layer::setIncluded(included);
  if (included) weightingCurve->show();
  else weightingCurve->hide();
}

void Orx_Creative_Layer::attachImage(const orx::Image& image) {
  setImage(image);
  relativeEvOutput->hide();
}
