/*
 * Builds the white-balance panel and keeps its red and blue offsets, its mode choice and the
 * eyedropper picker consistent. The picker button arms the OrxXYReader overlay. A release over the
 * overlay lands in sample, which disarms the picker and then either samples at once or, during a
 * background task, parks the position for samplePending. Sampling, slider moves and picking "As
 * Shot" or "Custom" update the sliders and emit signal_changed, while setOffsets and applyRecord
 * change values silently. customRed and customBlue hold the last custom offsets so that picking
 * "Custom" again restores them.
 */
#include "views/OrxWhiteBalanceTool.h"

#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>

#include <algorithm>

#include "pyramid/previewPyramid.h"
#include "image/model/regionAverage.h"
#include "toolkit/CustomCursor.h"
#include "toolkit/LabelFitting.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Toggle_Button.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/builtinImages.h"
#include "toolkit/choiceTables.h"
#include "toolkit/findMenuItemIndex.h"
#include "views/OrxXYReader.h"
#include "views/canvasLines.h"
#include "base/i18n.h"

namespace {

// Creates each icon on first use and keeps it for the rest of the process; any kind other than
// WhiteBalance shares the second slot.
Fl_RGB_Image* pickerIcon(orx::BuiltinImageKind kind) {
  static Fl_RGB_Image* images[2] = {};
  Fl_RGB_Image*& image = images[kind == orx::BuiltinImageKind::WhiteBalance ? 0 : 1];
  if (!image) {
    const orx::BuiltinImage& b = orx::builtinImage(kind);
    image = new Fl_RGB_Image(b.pixels, b.width, b.height, b.depth);
  }
  return image;
}

Orx_Choice* makeChoice(int X, int Y, const char* label) {
  Orx_Choice* o = new Orx_Choice(X, Y, 120, 20, label);
  o->down_box(FL_BORDER_BOX);
  o->labelsize(12);
  o->textsize(12);
  o->align(FL_ALIGN_TOP_LEFT);
  return o;
}

// The input and the slider share the range -2 to 2 in steps of 0.01; the input is widened, never
// narrowed, to fit the text that range needs.
Orx_Input_Slider* makeBalanceSlider(int X, int Y, const char* label) {
  Orx_Input_Slider* o = new Orx_Input_Slider(X, Y, 140, 15, label);
  o->labelsize(12);
  o->align(FL_ALIGN_TOP_LEFT);
  o->input->box(FL_DOWN_BOX);
  o->input->range(-2, 2);
  o->input->step(0.01);
  o->input->textsize(12);
  o->slider->box(FL_DOWN_BOX);
  o->slider->type(FL_HOR_SLIDER);
  o->slider->range(-2, 2);
  o->slider->step(0.01);
  o->setInputWidth(std::max(o->input->w(), o->inputWidthFor(-2, 2)));
  return o;
}

}  // namespace

OrxWhiteBalanceTool::OrxWhiteBalanceTool(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  { pickerButton = new Orx_Toggle_Button(X + 5, Y + 5, 34, 34);
    pickerButton->box(FL_THIN_UP_BOX);
    pickerButton->tooltip(_("White Balance Tool"));
    pickerButton->image(pickerIcon(orx::BuiltinImageKind::WhiteBalance));
    pickerButton->deimage(pickerIcon(orx::BuiltinImageKind::WhiteBalanceInactive));
  } // Orx_Toggle_Button* pickerButton
  { settingsGroup = new Orx_Group(X, Y + 44, 150, 160);
    settingsGroup->box(FL_ENGRAVED_FRAME);
    settingsGroup->modal_root = true;
    { sampleSizeChoice = makeChoice(X + 5, Y + 64, _("Sample Size"));
      orx::translateItems(orx::whiteBalanceSampleSizeItems);
      sampleSizeChoice->menu(orx::whiteBalanceSampleSizeItems);
      sampleSizeChoice->value(0);
    } // Orx_Choice* sampleSizeChoice
    { whiteBalanceChoice = makeChoice(X + 5, Y + 104, _("White Balance"));
      orx::translateItems(orx::whiteBalanceModeItems);
      whiteBalanceChoice->menu(orx::whiteBalanceModeItems);
      whiteBalanceChoice->value(0);
    } // Orx_Choice* whiteBalanceChoice
    // Both as wide as the wider needs for its items.
    for (Orx_Choice* o : {sampleSizeChoice, whiteBalanceChoice}) orx::widenToItems(o);
    // Example: widths of 90 and 110 after widening leave both choices at 110.
    for (Orx_Choice* o : {sampleSizeChoice, whiteBalanceChoice})
      o->size(std::max(sampleSizeChoice->w(), whiteBalanceChoice->w()), o->h());
    redSlider = makeBalanceSlider(X + 5, Y + 144, _("Red Balance"));
    blueSlider = makeBalanceSlider(X + 5, Y + 179, _("Blue Balance"));
    settingsGroup->end();
  } // Orx_Group* settingsGroup
  { picker = new OrxXYReader(X, Y + 20, 300, 200);
    picker->box(FL_NO_BOX);
    // Inactive so that clicks reach the canvas until the picker button arms it.
    picker->deactivate();
  } // OrxXYReader* picker
  end();
  // Both sliders share one handler, and any move of either switches the mode to "Custom".
  redSlider->signal_value_changed.connect(sigc::mem_fun(*this, &OrxWhiteBalanceTool::onSliderChanged));
  blueSlider->signal_value_changed.connect(sigc::mem_fun(*this, &OrxWhiteBalanceTool::onSliderChanged));
  whiteBalanceChoice->signal_picked.connect(sigc::mem_fun(*this, &OrxWhiteBalanceTool::onBalancePicked));
  pickerButton->signal_clicked.connect(sigc::mem_fun(*this, &OrxWhiteBalanceTool::onPickerToggled));
  picker->signal_clicked.connect(sigc::mem_fun(*this, &OrxWhiteBalanceTool::sample));
}

// The input's value is the one read; setOffsets and applyRecord keep the slider knob in step with
// it.
double OrxWhiteBalanceTool::redOffset() const { return redSlider->input->value(); }
double OrxWhiteBalanceTool::blueOffset() const { return blueSlider->input->value(); }

void OrxWhiteBalanceTool::setOffsets(double red, double blue) {
  redSlider->input->value(red);
  redSlider->slider->value(red);
  blueSlider->input->value(blue);
  blueSlider->slider->value(blue);
}

void OrxWhiteBalanceTool::onPickerToggled(Fl_Widget*) {
  if (pickerButton->value())
    picker->activate();
  else
    picker->deactivate();
}

// One pick per press of the picker button: the next click belongs to the canvas again.
// Workers may be re-placing the pyramid during a task, and the update a change starts would
// be dropped, so a click then is sampled after the task.
void OrxWhiteBalanceTool::sample(Fl_Widget*) {
  // The position is made relative to the picker's top-left corner before disarm deactivates the
  // picker.
  const int rx = Fl::event_x() - picker->x(), ry = Fl::event_y() - picker->y();
  disarm();
  // Only one position is kept, so a second click during the same task replaces the first.
  if (taskState.load() != taskIdle) {
    pendingSample_ = true;
    pendingX_ = rx;
    pendingY_ = ry;
    return;
  }
  // Clears any earlier parked click so that samplePending cannot sample it again after this one.
  pendingSample_ = false;
  sampleAt(rx, ry);
}

// An inactive picker gets no leave event, so its cursor is put back here.
void OrxWhiteBalanceTool::disarm() {
  pickerButton->value(0);
  picker->deactivate();
  if (picker->window())
    orx::setWindowCursor(picker->window(), FL_CURSOR_DEFAULT, Fl_Color(56), Fl_Color(255));
}

void OrxWhiteBalanceTool::samplePending() {
  // Does nothing without a parked click; while a task still runs the click stays parked for a
  // later call.
  if (!pendingSample_ || taskState.load() != taskIdle) return;
  pendingSample_ = false;
  sampleAt(pendingX_, pendingY_);
}

void OrxWhiteBalanceTool::sampleAt(int rx, int ry) {
  if (!pyramid) return;
  const auto base = orx::findBaseLevel(*pyramid);
  if (base == pyramid->end() || !orx::hasPixels(&*base)) return;
  const auto view = orx::levelView(*base, orientation);
  // The choice's index is the half-size of the square, so index c samples (2c + 1) x (2c + 1)
  // pixels; index 2 gives 5 x 5. A value of -1 is treated as 0.
  const int c = std::max(sampleSizeChoice->value(), 0);
  const int pw = picker->w(), ph = picker->h();
  if (pw < 1 || ph < 1) return;
  // The base level is mapped onto the picker's own size, so pointer coordinates relative to the
  // picker index the range directly.
  auto range = view.region(std::max(pw, 2), std::max(ph, 2), 0, 0, pw, ph);
  const int W = range.width(), H = range.height();
  // The square is clipped to the range: a pointer at rx = 1 with c = 2 gives x0 = 0 and x1 = 4.
  const int x0 = std::min(std::max(rx - c, 0), W), y0 = std::min(std::max(ry - c, 0), H);
  const int x1 = std::min(rx + c + 1, W), y1 = std::min(ry + c + 1, H);
  if (x1 <= x0 || y1 <= y0) return;  // the pointer left the picker before the release
  const orx::OrientedImageRange<orx::FloatRgb> square(range.begin().offset(x0, y0),
                                                      range.begin().offset(x1, y1));
  const orx::FloatRgb mean = orx::averageRgb(square);
  // These offsets bring red and blue to green over the square: a mean of (0.2, 0.5, 0.8) gives red
  // 0.3 and blue -0.3.
  const double red = double(float(mean[1] - mean[0]));
  const double blue = double(float(mean[1] - mean[2]));
  setOffsets(red, blue);
  customRed = red;
  customBlue = blue;
  // The mode is found by its translated label in the menu, so a sample always shows "Custom".
  whiteBalanceChoice->value(orx::findMenuItemIndex(whiteBalanceChoice, _("Custom")));
  signal_changed.emit();
}

// Any slider move makes the current offsets the custom ones, so "Custom" picked later returns to
// them.
void OrxWhiteBalanceTool::onSliderChanged(double) {
  whiteBalanceChoice->value(orx::findMenuItemIndex(whiteBalanceChoice, _("Custom")));
  customRed = redOffset();
  customBlue = blueOffset();
  signal_changed.emit();
}

// Any item other than "As Shot" and "Custom" changes nothing and emits nothing.
void OrxWhiteBalanceTool::onBalancePicked(Fl_Widget*) {
  const int i = whiteBalanceChoice->value();
  if (i == orx::findMenuItemIndex(whiteBalanceChoice, _("As Shot"))) {
    setOffsets(0.0, 0.0);
    signal_changed.emit();
  } else if (i == orx::findMenuItemIndex(whiteBalanceChoice, _("Custom"))) {
    setOffsets(customRed, customBlue);
    signal_changed.emit();
  }
}

orx::WhiteBalanceRecord OrxWhiteBalanceTool::record() const {
  return orx::WhiteBalanceRecord{redOffset(), blueOffset()};
}

void OrxWhiteBalanceTool::applyRecord(const orx::WhiteBalanceRecord& record) {
  // An offset missing from the record leaves its slider at its current value.
  for (auto [slider, v] : {std::pair{redSlider, record.red}, std::pair{blueSlider, record.blue}}) {
    if (!v) continue;
    slider->input->value(*v);
    slider->slider->value(*v);
  }
  // The custom values are taken from the sliders after the record is applied, so "Custom" restores
  // the applied offsets.
  customRed = redOffset();
  customBlue = blueOffset();
  // With both offsets at zero the mode choice is left as it was.
  if (redOffset() != 0 || blueOffset() != 0)
    whiteBalanceChoice->value(findMenuItemIndex(whiteBalanceChoice, _("Custom")));
}
