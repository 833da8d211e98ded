// The row of the Handheld alignment list: the image row with two counters, Horizontal and
// Vertical, that nothing reads yet.
#pragma once
#include "modules/Orx_Image_Layer.h"

class Orx_Counter;

class Orx_HandheldAlignment_Layer : public Orx_Image_Layer {
 public:
  Orx_HandheldAlignment_Layer(int X, int Y, int W, int H);

  Orx_Counter* horizontal;
  Orx_Counter* vertical;
};
