// The white-balance tool: red and blue offsets in EV that the render stages add before
// luminance and tone mapping, set "As Shot" (0), by the two sliders, or by the picker, which
// makes red and blue equal green over a small square of the merged image under the pointer.
#pragma once
#include <sigc++/signal.h>

#include <vector>

#include "engine/records/blendingRecords.h"
#include "pyramid/PyramidPreviewImage.h"
#include "toolkit/Orx_Group.h"

class Fl_Widget;
class Orx_Choice;
class Orx_Input_Slider;
class Orx_Toggle_Button;
class OrxXYReader;

// The current offsets are the values of the sliders' inputs. GUI thread only.
class OrxWhiteBalanceTool : public Orx_Group {
 public:
  OrxWhiteBalanceTool(int X, int Y, int W, int H, const char* L = nullptr);

  void onPickerToggled(Fl_Widget*);
  // Samples the pyramid's base level at the pointer (the event position over the picker)
  // and turns the picker button off.
  // A click while a background task runs is kept and sampled by samplePending once no
  // task runs: workers may be re-placing the pyramid meanwhile.
  void sample(Fl_Widget*);
  void samplePending();
  void onSliderChanged(double);
  void onBalancePicked(Fl_Widget*);

  double redOffset() const;
  double blueOffset() const;
  // The offsets as a record, and a record applied: each present offset to its slider, then
  // "Custom" when an offset is off zero. Emits nothing.
  orx::WhiteBalanceRecord record() const;
  void applyRecord(const orx::WhiteBalanceRecord& record);

  sigc::signal<void> signal_changed;
  Orx_Toggle_Button* pickerButton;  // 34 x 34 toggle at 5, 5
  Orx_Group* settingsGroup;         // 0, 44, 150 x 160
  Orx_Choice* sampleSizeChoice;
  Orx_Choice* whiteBalanceChoice;
  Orx_Input_Slider* redSlider;
  Orx_Input_Slider* blueSlider;
  OrxXYReader* picker;  // 0, 20, 300 x 200, inactive until the picker button is on
  std::vector<orx::PyramidPreviewImage<orx::FloatRgb>>* pyramid = nullptr;  // not owned
  int orientation = 1;
  double customRed = 0.0;
  double customBlue = 0.0;

 private:
  void disarm();
  void setOffsets(double red, double blue);
  void sampleAt(int rx, int ry);

  bool pendingSample_ = false;
  int pendingX_ = 0, pendingY_ = 0;
};
