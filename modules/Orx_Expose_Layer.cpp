/*
 * Builds the exposure row's controls over the base image row and carries values between them and
 * the merge data. The current channel's relative EV lives in the visible output, while the other
 * channels' values are kept in hiddenEv_. Each separation limit lives in its own slider's value.
 * setImage wires the Include, WB Ref. and current-channel slider signals, and curve edits resample
 * the weight table over the histogram display's EV range.
 */
#include "modules/Orx_Expose_Layer.h"

#include <FL/Enumerations.H>
#include <sigc++/adaptors/hide.h>

#include "base/i18n.h"
#include "image/model/ImageData.h"
#include "modules/weightTable.h"
#include "plot/OrxCurves.h"
#include "plot/Orx_Histogram_Display.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Slider.h"
#include "toolkit/Orx_Value_Output.h"

Orx_Expose_Layer::Orx_Expose_Layer(int X, int Y, int W, int H) : Orx_Image_Layer(X, Y, W, H) {
  begin();
  { whiteBalanceReference = new Orx_Check_Button(5, 25, 70, 15, _("WB Ref."));
    whiteBalanceReference->tooltip(
        _("Toggles the White Balance reference. If you choose an image as white balance "
          "reference then the white balance of all other images is adjusted to match the "
          "white balance of the reference image."));
    whiteBalanceReference->box(FL_UP_BOX);
    whiteBalanceReference->down_box(FL_THIN_DOWN_BOX);
    whiteBalanceReference->selection_color(10);
    whiteBalanceReference->labelsize(10);
    whiteBalanceReference->align(FL_ALIGN_INSIDE);
  } // Orx_Check_Button* whiteBalanceReference
  { relativeEvOutput = new Orx_Value_Output(3, 65, 25, 15, _("rel. EV"));
    relativeEvOutput->tooltip(_("The relative Exposure Value (EV) of this image."));
    relativeEvOutput->box(FL_DOWN_BOX);
    relativeEvOutput->labelsize(10);
    relativeEvOutput->textsize(10);
    relativeEvOutput->align(FL_ALIGN_RIGHT);
    relativeEvOutput->range(0, 99);
    relativeEvOutput->step(0.1);
    relativeEvOutput->when(FL_WHEN_RELEASE);
    orx::widenToRange(relativeEvOutput);
  } // Orx_Value_Output* relativeEvOutput
  { histogramDisplay = new Orx_Histogram_Display(195, 5, 200, 75);
    histogramDisplay->box(FL_DOWN_BOX);
    histogramDisplay->color(49);
    histogramDisplay->barColor = 136;
  } // Orx_Histogram_Display* histogramDisplay
  { weightingCurve = new OrxCurves(195, 5, 200, 75);
    weightingCurve->box(FL_NO_BOX);
    weightingCurve->setMargins(5, 6, 6, 5);
    weightingCurve->signal_changed.connect([this] { histogramDisplay->redraw(); });
    weightingCurve->signal_edited.connect(
        sigc::hide(sigc::mem_fun(*this, &Orx_Expose_Layer::evaluateWeightingCurve)));
  } // OrxCurves* weightingCurve
  // One slider per channel, all at the same spot, all hidden and starting at 1.0; setImage
  // connects only the current channel's.
  for (Orx_Slider*& slider : separationSlider) {
    slider = new Orx_Slider(195, 67, 200, 13);
    slider->tooltip(
        _("Intensity Separation Slider. Use this slider to determine the intensity range that "
          "this image shall contribute to the resulting HDR image."));
    slider->type(FL_HOR_SLIDER);
    slider->box(FL_DOWN_BOX);
    slider->value(1.0);
    slider->when(FL_WHEN_CHANGED);
    slider->hide();
  } // Orx_Slider* separationSlider[c]
  end();
}

void Orx_Expose_Layer::setIncluded(bool included) {
  Orx_Image_Layer::setIncluded(included);
  // Bars of an excluded image vanish into the background.
  histogramDisplay->barColor =
      included ? fl_color_average(136, histogramDisplay->color(), 0.5f) : histogramDisplay->color();
  histogramDisplay->redraw();
}

void Orx_Expose_Layer::evaluateWeightingCurve() {
  orx::WeightingCurve curve;
  // Copies the control points in the order OrxCurves returns them, along with its spline kind, so
  // the table follows the drawn curve.
  for (const TMarker& p : weightingCurve->points(true)) {
    curve.x.push_back(p.GetX());
    curve.y.push_back(p.GetY());
  }
  curve.splineKind = weightingCurve->splineKind();
  // axisMode 1 selects the linear axis, where the range runs from 2^evMin to 2^evMax; the result
  // is written into weightTable in place.
  orx::evaluateWeightTable(curve, histogramDisplay->evMin, histogramDisplay->evMax,
                           histogramDisplay->axisMode == 1, weightTable);
}

void Orx_Expose_Layer::setImage(const orx::Image& newImage) {
  // Connected first, so that the row's state follows the check before its listeners run.
  includeCheck->signal_clicked.connect(
      [this](Fl_Widget*) { setIncluded(includeCheck->value() != 0); });
  // The base class connects its own include listener, which emits signal_changed, after the one
  // above.
  Orx_Image_Layer::setImage(newImage);
  // Each call to setImage adds these connections again.
  whiteBalanceReference->signal_clicked.connect(
      sigc::hide(signal_white_balance_reference.make_slot()));
  // Connects the slider of currentChannel at the time of the call; a later change of channel does
  // not move this connection.
  separationSlider[currentChannel]->signal_changed.connect(
      sigc::hide(sigc::mem_fun(*this, &Orx_Expose_Layer::onSeparationSlider)));
}

void Orx_Expose_Layer::onSeparationSlider() {
  // The slider is read again after setChannelLimit, so the emitted value is whatever that call
  // left in the slider through storeChannelLimit.
  Orx_Slider* slider = separationSlider[currentChannel];
  setChannelLimit(currentChannel, slider->value());
  signal_separation_changed.emit(slider->value());
}

// Dereferences without a check, so it needs an image with data set through setImage.
const ImageData& Orx_Expose_Layer::imageData() const { return *image.data; }

bool Orx_Expose_Layer::isWhiteBalanceReference() const {
  return whiteBalanceReference->value() != 0;
}

double Orx_Expose_Layer::relativeEv(int channel) const {
  // The current channel reads the visible output and the others read hiddenEv_, where 16 marks a
  // value never set: with currentChannel 1, channel 0 returns hiddenEv_[0].
  return channel == currentChannel ? relativeEvOutput->value() : hiddenEv_[channel];
}

void Orx_Expose_Layer::setRelativeEv(int channel, double ev) {
  // Mirrors relativeEv, so each write lands where the matching read looks.
  if (channel == currentChannel) relativeEvOutput->value(ev);
  else hiddenEv_[channel] = ev;
}

// Each channel's limit is its own slider's value, whether or not that slider is shown.
double Orx_Expose_Layer::channelLimit(int channel) const {
  return separationSlider[channel]->value();
}

void Orx_Expose_Layer::storeChannelLimit(int channel, double value) {
  separationSlider[channel]->value(value);
}
