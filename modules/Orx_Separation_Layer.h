// The row of the Separation blending panel: an exposure row whose histogram shows, as its
// first band, the intensity range the image contributes, with the green separation slider
// under it and the moving-object "Anchor" toggle.
#pragma once
#include <sigc++/signal.h>

#include "modules/Orx_Expose_Layer.h"

class Orx_Check_Button;

class Orx_Separation_Layer : public Orx_Expose_Layer {
 public:
  Orx_Separation_Layer(int X, int Y, int W, int H);

  // The user clicked "Anchor".
  sigc::signal<void> signal_anchor_toggled;

  // The Expose rule, then the band and the current separation slider follow the state.
  void setIncluded(bool included) override;
  // Sets the image and lays the row out: a lower histogram with the separation slider
  // under it, its band on, no weighting curve.
  void attachImage(const orx::Image& image);
  bool isAnchor() const;

  Orx_Check_Button* anchorToggle;
};
