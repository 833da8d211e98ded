// The row of the Creative blending panel: an exposure row whose weighting curve is shown
// only while the image is included, with a hidden exposure field that no merge reads.
#pragma once
#include <sigc++/signal.h>

#include "modules/Orx_Expose_Layer.h"

class Orx_Expand_Slider;

class Orx_Creative_Layer : public Orx_Expose_Layer {
 public:
  Orx_Creative_Layer(int X, int Y, int W, int H);

  // The exposure field changed; carries its value.
  sigc::signal<void, double> signal_exposure_changed;

  void setIncluded(bool included) override;
  // setImage, then hides the relative EV: this mode estimates no exposures.
  void attachImage(const orx::Image& image);

  Orx_Expand_Slider* exposureSlider;
};
