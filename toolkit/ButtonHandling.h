// The event handling of the wrapped buttons. The toolkit's own handling changes the value
// behind the back of value(int) (drags, radio exclusion, the key-press flash), so it is
// rewritten here: every change goes through value(int) and emits signal_value_changed, and
// every callback of the handling is immediately preceded by signal_clicked.
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Window.H>
#include <sigc++/signal.h>

#include "toolkit/Wrapped.h"
#include "toolkit/changeMark.h"
#include "toolkit/inputBlocking.h"

namespace orx {

// What every wrapped button adds; a side base so that radio exclusion reaches wrapped
// siblings through a plain Fl_Widget*.
class ButtonSignals {
public:
  virtual ~ButtonSignals() = default;

  // Any non-zero v is 1. Clears the changed flag; on a real change stores the value, emits
  // signal_value_changed, redraws, sets the change mark and returns 1; else returns 0.
  virtual int value(int v) = 0;

  // Guarded; immediately before each callback call of the button's event handling.
  sigc::signal<void, Fl_Widget*> signal_clicked;
  // Unguarded; on every change of the value, by the user or by code.
  sigc::signal<void, Fl_Widget*> signal_value_changed;
};

// The key-press look of a wrapped button: value 1 now and 0 after 0.15 s (so two value
// signals). A flash still pending on any button is ended first.
void flashButtonForKey(Fl_Widget& button);

template <class Base>
class ButtonHandling : public Wrapped<Base>, public ButtonSignals {
public:
  template <class... Args>
  explicit ButtonHandling(Args&&... args) : Wrapped<Base>(std::forward<Args>(args)...) {}

  int value(int v) override {
    oldValue_ = v ? 1 : 0;
    return changeValue(v);
  }
  char value() const { return Base::value(); }
  int set() { return value(1); }
  int clear() { return value(0); }
  // Turns this radio button on and every other radio button of the parent off, one by one.
  void setonly();

  int handle(int event) override {
    if (isInputBlocked(this)) return 1;
    return handleButton(event);
  }

protected:
  // The toolkit's button handling with the signals; subclasses call it after the test.
  int handleButton(int event);
  // value(int) without touching the value that a release restores.
  int changeValue(int v);
  // Emits signal_clicked, then calls the callback; false when they deleted the button.
  bool clickAndCallBack();
  // The space key or the shortcut: toggles, turns a radio on, or flashes a push button.
  int triggeredByKeyboard();

private:
  char oldValue_ = 0;  // the value before the press, restored on release of a push button
};

template <class Base>
int ButtonHandling<Base>::changeValue(int v) {
  v = v ? 1 : 0;
  this->clear_changed();
  if (Base::value() == v) return 0;
  Base::value(v);
  signal_value_changed.emit(this);
  setChangeMark(this);
  return 1;
}

template <class Base>
void ButtonHandling<Base>::setonly() {
  value(1);
  Fl_Group* group = this->parent();
  if (!group) return;
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* other = group->child(i);
    if (other == this || other->type() != FL_RADIO_BUTTON) continue;
    if (auto* wrapped = dynamic_cast<ButtonSignals*>(other))
      wrapped->value(0);
    else if (auto* plain = dynamic_cast<Fl_Button*>(other))
      plain->value(0);
  }
}

template <class Base>
bool ButtonHandling<Base>::clickAndCallBack() {
  Fl_Widget_Tracker alive(this);
  emitWidgetSignal(signal_clicked, this);
  if (alive.deleted()) return false;
  this->do_callback();
  return !alive.deleted();
}

template <class Base>
int ButtonHandling<Base>::triggeredByKeyboard() {
  Fl_Widget_Tracker alive(this);
  if (this->type() == FL_RADIO_BUTTON) {
    if (Base::value()) return 1;
    setonly();
    this->set_changed();
    if (this->when() & FL_WHEN_CHANGED) clickAndCallBack();
  } else if (this->type() == FL_TOGGLE_BUTTON) {
    value(!Base::value());
    this->set_changed();
    if (this->when() & FL_WHEN_CHANGED) clickAndCallBack();
  } else {
    flashButtonForKey(*this);
  }
  if (alive.deleted()) return 1;
  if (this->when() & FL_WHEN_RELEASE) clickAndCallBack();
  return 1;
}

template <class Base>
int ButtonHandling<Base>::handleButton(int event) {
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    case FL_PUSH:
      if (Fl::visible_focus() && this->handle(FL_FOCUS)) Fl::focus(this);
      [[fallthrough]];
    case FL_DRAG: {
      int newValue = oldValue_;
      if (Fl::event_inside(this))
        newValue = this->type() == FL_RADIO_BUTTON ? 1 : !oldValue_;
      else
        this->clear_changed();
      if (newValue != Base::value()) {
        changeValue(newValue);
        this->set_changed();
        if (this->when() & FL_WHEN_CHANGED) clickAndCallBack();
      }
      return 1;
    }
    case FL_RELEASE:
      if (Base::value() == oldValue_) {
        if (this->when() & FL_WHEN_NOT_CHANGED) clickAndCallBack();
        return 1;
      }
      this->set_changed();
      if (this->type() == FL_RADIO_BUTTON) {
        setonly();
      } else if (this->type() == FL_TOGGLE_BUTTON) {
        oldValue_ = Base::value();
      } else {
        value(oldValue_);
        this->set_changed();
        if ((this->when() & FL_WHEN_CHANGED) && !clickAndCallBack()) return 1;
      }
      if (this->when() & FL_WHEN_RELEASE) clickAndCallBack();
      return 1;
    case FL_SHORTCUT:
      if (!(this->shortcut() ? Fl::test_shortcut(this->shortcut()) : this->test_shortcut()))
        return 0;
      if (Fl::visible_focus() && this->handle(FL_FOCUS)) Fl::focus(this);
      return triggeredByKeyboard();
    case FL_FOCUS:
    case FL_UNFOCUS:
      if (!Fl::visible_focus()) return 0;
      if (this->box() == FL_NO_BOX) {
        // Without a box the parent draws the background, focus frame included.
        const int X = this->x() > 0 ? this->x() - 1 : 0;
        const int Y = this->y() > 0 ? this->y() - 1 : 0;
        if (Fl_Window* window = this->window())
          window->damage(FL_DAMAGE_ALL, X, Y, this->w() + 2, this->h() + 2);
      } else {
        this->redraw();
      }
      return 1;
    case FL_KEYBOARD:
      if (Fl::focus() != this || Fl::event_key() != ' ' ||
          (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)))
        return 0;
      this->set_changed();
      return triggeredByKeyboard();
    default:
      return 0;
  }
}

// The light-button family (check and round buttons too) redraws on release, then handles
// the event as a button.
template <class Base>
class LightButtonHandling : public ButtonHandling<Base> {
public:
  template <class... Args>
  explicit LightButtonHandling(Args&&... args)
      : ButtonHandling<Base>(std::forward<Args>(args)...) {}

  int handle(int event) override {
    if (isInputBlocked(this)) return 1;
    if (event == FL_RELEASE && this->box()) this->redraw();
    return this->handleButton(event);
  }
};

}  // namespace orx
