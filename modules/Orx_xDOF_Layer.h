// The row of the xDOF blending panel: an exposure row whose creator hides the
// white-balance reference, the weighting curve and the relative EV.
#pragma once
#include "modules/Orx_Expose_Layer.h"

class Orx_xDOF_Layer : public Orx_Expose_Layer {
 public:
  Orx_xDOF_Layer(int X, int Y, int W, int H);
};
