// The value input: a valuator that shows and edits its value in a text field and changes it
// by dragging (middle button x10, right button x100, with a 5 pixel dead zone). It keeps the
// keyboard focus for itself and lends it to the field while the field handles an event or
// draws, so that every key passes its input-blocking test. A typed value reaches it through
// the field's callback; with the default callback it reports through signal_changed on
// losing focus and on the release of Enter (with FL_WHEN_ENTER_KEY).
#pragma once
#include <FL/Fl_Valuator.H>

#include <string>

#include "toolkit/Orx_Input.h"
#include "toolkit/ValuatorHandling.h"

class Orx_Value_Input;

namespace orx {

// The text field of a value input; it ignores the focus moves of the lending.
class ValueInputField : public Orx_Input {
public:
  ValueInputField(Orx_Value_Input& owner, int X, int Y, int W, int H);
  int handle(int event) override;

private:
  friend class ::Orx_Value_Input;
  void draw() override { Orx_Input::draw(); }

  Orx_Value_Input& owner_;
};

}  // namespace orx

class Orx_Value_Input : public orx::ValuatorHandling<Fl_Valuator> {
public:
  Orx_Value_Input(int X, int Y, int W, int H, const char* L = nullptr);
  ~Orx_Value_Input() override;

  int handle(int event) override;
  void resize(int X, int Y, int W, int H) override;

  // The text the field shows for the value `v`, formatted as its own value is; the value
  // stays.
  std::string textFor(double v);

  // A soft value input lets a drag go beyond the range once the user grabs it again there.
  void soft(char s) { soft_ = s; }
  char soft() const { return soft_; }
  int shortcut() const { return input.shortcut(); }
  void shortcut(int s) { input.shortcut(s); }
  Fl_Font textfont() const { return input.textfont(); }
  void textfont(Fl_Font f) { input.textfont(f); }
  Fl_Fontsize textsize() const { return input.textsize(); }
  void textsize(Fl_Fontsize s) { input.textsize(s); }
  Fl_Color textcolor() const { return input.textcolor(); }
  void textcolor(Fl_Color c) { input.textcolor(c); }
  Fl_Color cursor_color() const { return input.cursor_color(); }
  void cursor_color(Fl_Color c) { input.cursor_color(c); }

  orx::ValueInputField input;

protected:
  void draw() override;
  void value_damage() override;

private:
  friend class orx::ValueInputField;
  static void fieldCallback(Fl_Widget* field, void* self);
  // Hands the event to the field with the focus lent to it; the field's result.
  int passToField(int event);
  void lendFocus();
  void takeFocusBack();
  // A typed value not yet reported: with the changed flag set, clears it and emits
  // signal_changed.
  void emitPendingChange();
  void handleDragEvent();

  char soft_ = 0;
  bool lending_ = false;  // the focus moves between this widget and its field
  int pushX_ = 0;         // pointer's screen x at the push
  int pushButton_ = 0;
};
