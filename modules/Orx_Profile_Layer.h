// The row of the profiling panel: an exposure row of which only the Include check, the
// green "rel. EV" output and the histogram display are used.
#pragma once
#include "modules/Orx_Expose_Layer.h"

class Orx_Profile_Layer : public Orx_Expose_Layer {
 public:
  Orx_Profile_Layer(int X, int Y, int W, int H);
};
