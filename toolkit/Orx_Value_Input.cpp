#include "toolkit/Orx_Value_Input.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>

#include <cmath>
#include <cstdlib>

namespace {

constexpr int deadZone = 5;  // pixels of a drag that do not change the value yet

bool isIntegral(double step) {
  return step != 0.0 && step - std::floor(step) <= 0.0;
}

}  // namespace

orx::ValueInputField::ValueInputField(Orx_Value_Input& owner, int X, int Y, int W, int H)
    : Orx_Input(X, Y, W, H), owner_(owner) {}

int orx::ValueInputField::handle(int event) {
  if (event == FL_UNFOCUS && owner_.lending_) return 1;
  return Orx_Input::handle(event);
}

Orx_Value_Input::Orx_Value_Input(int X, int Y, int W, int H, const char* L)
    : orx::ValuatorHandling<Fl_Valuator>(X, Y, W, H, L), input(*this, X, Y, W, H) {
  // The field lives outside every group's child list: events reach it only through this
  // widget, whose handler asks the input-blocking test first.
  if (input.parent()) input.parent()->remove(input);
  input.parent(reinterpret_cast<Fl_Group*>(this));
  input.callback(fieldCallback, this);
  input.when(FL_WHEN_CHANGED);
  box(input.box());
  color(input.color());
  selection_color(input.selection_color());
  align(FL_ALIGN_LEFT);
  value_damage();
  set_flag(SHORTCUT_LABEL);
}

Orx_Value_Input::~Orx_Value_Input() {
  if (input.parent() == reinterpret_cast<Fl_Group*>(this)) input.parent(nullptr);
}

void Orx_Value_Input::fieldCallback(Fl_Widget*, void* data) {
  auto& self = *static_cast<Orx_Value_Input*>(data);
  const char* text = self.input.value();
  const double typed =
      isIntegral(self.step()) ? double(std::strtol(text, nullptr, 0)) : std::strtod(text, nullptr);
  if (typed == self.Fl_Valuator::value() && !(self.when() & FL_WHEN_NOT_CHANGED)) return;
  self.set_value(typed);
  orx::setChangeMark(&self);
  self.set_changed();
  if (self.when()) self.callUserCallback(&self, self.user_data());
}

void Orx_Value_Input::lendFocus() {
  lending_ = true;
  Fl::focus(&input);
  lending_ = false;
}

void Orx_Value_Input::takeFocusBack() {
  lending_ = true;
  Fl::focus(this);
  lending_ = false;
}

int Orx_Value_Input::passToField(int event) {
  if (Fl::focus() == this) lendFocus();
  Fl_Widget_Tracker alive(this);
  const int used = input.handle(event);
  if (alive.exists() && Fl::focus() == &input) takeFocusBack();
  return used;
}

void Orx_Value_Input::emitPendingChange() {
  if (!changed()) return;
  clear_changed();
  orx::emitWidgetSignal(signal_changed, this);
}

void Orx_Value_Input::handleDragEvent() {
  int delta = Fl::event_x_root() - pushX_;
  if (delta > deadZone)
    delta -= deadZone;
  else if (delta < -deadZone)
    delta += deadZone;
  else
    delta = 0;
  if (pushButton_ == 3)
    delta *= 100;
  else if (pushButton_ == 2)
    delta *= 10;
  const double v = round(increment(previous_value(), delta));
  handleDrag(soft() ? softclamp(v) : clamp(v));
}

int Orx_Value_Input::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  input.when(when());
  // Without a step there is nothing to drag: the field gets every event, as in the toolkit.
  const bool dragging = step() != 0.0;
  switch (event) {
    case FL_PUSH:
      if (!dragging) break;
      if (Fl::focus() != this) Fl::focus(this);
      pushX_ = Fl::event_x_root();
      pushButton_ = Fl::event_button();
      handle_push();
      return passToField(event);
    case FL_DRAG:
      if (!dragging) break;
      handleDragEvent();
      return 1;
    case FL_RELEASE: {
      if (!dragging) break;
      Fl_Widget_Tracker alive(this);
      if (Fl_Valuator::value() != previous_value() || !Fl::event_is_click()) handleRelease();
      if (alive.deleted()) return 1;
      return passToField(event);
    }
    case FL_UNFOCUS: {
      if (lending_) return 1;
      // The field first commits a typed value, so that leaving the field reports it.
      Fl_Widget_Tracker alive(this);
      const int used = input.handle(event);
      if (alive.exists()) emitPendingChange();
      return used;
    }
    case FL_KEYBOARD:
      // Undo is the field's own only while it holds typing not yet applied; else the key
      // goes on as a shortcut (the Compressor's history) and the field keeps showing the
      // value in use.
      if ((Fl::event_state() & FL_CTRL) && Fl::event_key() == 'z' && !input.changed()) return 0;
      break;
    case FL_KEYUP:
      if ((Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter) &&
          (when() & FL_WHEN_ENTER_KEY))
        emitPendingChange();
      return 1;
    default:
      break;
  }
  input.type(isIntegral(step()) ? FL_INT_INPUT : FL_FLOAT_INPUT);
  return passToField(event);
}

void Orx_Value_Input::resize(int X, int Y, int W, int H) {
  Fl_Valuator::resize(X, Y, W, H);
  input.resize(X, Y, W, H);
}

std::string Orx_Value_Input::textFor(double v) {
  const double kept = Fl_Valuator::value();
  char text[128];
  set_value(v);  // no redraw, no change mark
  format(text);
  set_value(kept);
  return text;
}

void Orx_Value_Input::value_damage() {
  char text[128];
  format(text);
  input.value(text);
  input.mark(input.position());  // no selection highlight
}

void Orx_Value_Input::draw() {
  if (damage() & ~FL_DAMAGE_CHILD) input.clear_damage(FL_DAMAGE_ALL);
  input.box(box());
  input.color(color(), selection_color());
  // The field shows its text cursor only while it has the focus.
  const bool lend = Fl::focus() == this;
  if (lend) lendFocus();
  input.draw();
  if (lend) takeFocusBack();
  input.clear_damage();
}
