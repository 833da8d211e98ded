// The row of the Tripod alignment list: the image row with two sliders that show and edit the
// image's tripod shift as seen in the image's display orientation.
#pragma once
#include <sigc++/signal.h>

#include "engine/align/tripodShift.h"
#include "modules/Orx_Image_Layer.h"

class Orx_Input_Slider;

class Orx_TripodAlignment_Layer : public Orx_Image_Layer {
 public:
  Orx_TripodAlignment_Layer(int X, int Y, int W, int H);
  // A slider changed the stored shift.
  sigc::signal<void> signal_shift_changed;
  // The base operation, then each slider stores the shift (or holds the edit, below) and
  // announces it.
  void setImage(const orx::Image& image) override;
  // Writes the shift shown by the sliders, turned back to the image's stored frame and
  // bounded by the image size, into the image. GUI thread, with no background task running.
  void storeShift();
  // While holding, a slider edit is held instead of stored: the panel holds the edits while
  // a task of its own writes or reads the shifts, and stores or drops them once it has ended.
  void holdShiftEdits(bool hold) { holding_ = hold; }
  bool shiftEditHeld() const { return shiftEditHeld_; }
  void storeHeldShift();
  void dropHeldShift() { shiftEditHeld_ = false; }
  // Sets both parts of both sliders (no signal).
  void showValues(double horizontal, double vertical);
  // Shows the stored shift in the image's orientation.
  void showShift();
  Orx_Input_Slider* horizontal;
  Orx_Input_Slider* vertical;

 private:
  void onSliderEdited();

  bool holding_ = false;
  bool shiftEditHeld_ = false;
};
