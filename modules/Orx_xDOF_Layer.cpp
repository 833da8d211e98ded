/*
 * An exposure row with an engraved frame and nothing added.
 */
#include "modules/Orx_xDOF_Layer.h"

Orx_xDOF_Layer::Orx_xDOF_Layer(int X, int Y, int W, int H) : Orx_Expose_Layer(X, Y, W, H) {
  box(FL_ENGRAVED_BOX);
}
