/*
 * An exposure row built as it is; end() closes its group to further children.
 */
#include "modules/Orx_Profile_Layer.h"

Orx_Profile_Layer::Orx_Profile_Layer(int X, int Y, int W, int H) : Orx_Expose_Layer(X, Y, W, H) {
  end();
}
