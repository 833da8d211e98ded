/*
 * Builds a tripod alignment row with two integer sliders from -40 to 40, and moves values between
 * them and the image's stored shift. A slider edit goes to storeShift, which converts it through
 * the image's Exif orientation and base window size. While the row holds edits, the edit is only
 * flagged, and storeHeldShift stores it later. showShift goes the other way, from the stored shift
 * to the sliders.
 */
#include "modules/Orx_TripodAlignment_Layer.h"

#include <FL/Enumerations.H>
#include <sigc++/adaptors/hide.h>

#include <algorithm>
#include <cmath>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "toolkit/Orx_Input_Slider.h"

namespace {

Orx_Input_Slider* shiftSlider(int y, const char* label, const char* tip) {
  Orx_Input_Slider* s = new Orx_Input_Slider(195, y, 140, 15, label);
  s->tooltip(tip);
  s->labelsize(10);
  s->align(FL_ALIGN_RIGHT);
  s->input->textsize(12);
  // The input and the slider get the same range and step, so either part can show the other's
  // value.
  s->input->range(-40, 40);
  s->input->step(1);
  s->slider->range(-40, 40);
  s->slider->step(1);
  s->slider->color(51, 48);
  return s;
}

}  // namespace

Orx_TripodAlignment_Layer::Orx_TripodAlignment_Layer(int X, int Y, int W, int H)
    : Orx_Image_Layer(X, Y, W, H) {
  begin();
  { horizontal = shiftSlider(5, _("Horizontal"), _("Horizontal shift"));
  } // Orx_Input_Slider* horizontal
  { vertical = shiftSlider(25, _("Vertical"), _("Vertical shift"));
  } // Orx_Input_Slider* vertical
  end();
}

void Orx_TripodAlignment_Layer::setImage(const orx::Image& newImage) {
  Orx_Image_Layer::setImage(newImage);
  // The row's own slot is connected before the signal slot, so the shift is stored or held before
  // listeners hear of the change.
  for (Orx_Input_Slider* s : {horizontal, vertical}) {
    s->signal_value_changed.connect(
        sigc::hide(sigc::mem_fun(*this, &Orx_TripodAlignment_Layer::onSliderEdited)));
    s->signal_value_changed.connect(sigc::hide(signal_shift_changed.make_slot()));
  }
}

void Orx_TripodAlignment_Layer::storeShift() {
  ImageData& data = *image.data;
  const orx::RgbHalfRows base = data.baseWindow();
  orx::storedTripodShift(data.exifOrientation(), horizontal->input->value(),
                         vertical->input->value(), base.width, base.height, data.tripodShiftX,
                         data.tripodShiftY);
}

void Orx_TripodAlignment_Layer::onSliderEdited() {
  // Only the flag is recorded; the values stay in the sliders until storeHeldShift reads them.
  if (holding_) {
    shiftEditHeld_ = true;
    return;
  }
  storeShift();
}

void Orx_TripodAlignment_Layer::storeHeldShift() {
  // The flag is cleared before storing, so a second call stores nothing.
  if (!shiftEditHeld_) return;
  shiftEditHeld_ = false;
  storeShift();
}

void Orx_TripodAlignment_Layer::showValues(double h, double v) {
  horizontal->input->value(h);
  horizontal->slider->value(h);
  vertical->input->value(v);
  vertical->slider->value(v);
}

void Orx_TripodAlignment_Layer::showShift() {
  // Zeros in case shownShift leaves an output unset.
  int h = 0, v = 0;
  orx::shownShift(image.data->exifOrientation(), image.data->tripodShiftX,
                  image.data->tripodShiftY, h, v);
  showValues(h, v);
}
