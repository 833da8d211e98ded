// The image row of the HDR creation panels: besides the Include check and thumbnail it holds
// what merging needs of one image, its relative exposure per colour channel, the
// white-balance reference switch, a weight table and per-channel separation limits. The
// rendering engine reads these while it merges; the row only holds and shows them.
#pragma once
#include <sigc++/signal.h>

#include "modules/ExposureRowData.h"
#include "modules/Orx_Image_Layer.h"
#include "plot/Orx_Histogram.h"

class OrxCurves;
class Orx_Check_Button;
class Orx_Histogram_Display;
class Orx_Slider;
class Orx_Value_Output;

// GUI thread only; a render reads the values while input outside its panel is blocked.
class Orx_Expose_Layer : public Orx_Image_Layer, public orx::ExposureRowData {
 public:
  Orx_Expose_Layer(int X, int Y, int W, int H);

  // The user clicked "WB Ref.".
  sigc::signal<void> signal_white_balance_reference;
  // A separation slider moved; carries its value after clamping to the channel maximum.
  sigc::signal<void, double> signal_separation_changed;

  void setIncluded(bool included) override;
  void setImage(const orx::Image& image) override;

  // Samples the weighting curve into the weight table over the histogram display's EV range
  // (2^lo .. 2^hi with a linear axis); no weight below orx::minimumWeight.
  void evaluateWeightingCurve();

  const ImageData& imageData() const override;
  bool isWhiteBalanceReference() const override;
  double relativeEv(int channel) const override;
  void setRelativeEv(int channel, double ev) override;
  double channelLimit(int channel) const override;

  Orx_Check_Button* whiteBalanceReference;
  Orx_Value_Output* relativeEvOutput;  // the green channel's, shown as "rel. EV"
  Orx_Histogram_Display* histogramDisplay;  // the current channel's histogram of the image
  OrxCurves* weightingCurve;                // drawn over the histogram
  Orx_Slider* separationSlider[3];     // only the current channel's is ever shown
  // Weight per EV cell of the merged image; written in place, read by the merging kernels.
  Orx_Histogram weightTable = Orx_Histogram::evHistogram();

 protected:
  void storeChannelLimit(int channel, double value) override;

 private:
  void onSeparationSlider();

  // Red and blue relative EVs; 16 lies outside every EV an image can have, so a value
  // never estimated stands out.
  double hiddenEv_[3] = {16, 16, 16};
};
