// The row of the Average blending panel: an exposure row whose weighting curve is shown
// only while the image is included.
#pragma once
#include "modules/Orx_Expose_Layer.h"

class Orx_Average_Layer : public Orx_Expose_Layer {
 public:
  Orx_Average_Layer(int X, int Y, int W, int H);
  void setIncluded(bool included) override;
};
