// The wrapped valuators: value(double) sets the change mark, and signal_changed precedes
// each callback of a drag step or of the release (by the toolkit's when() rules). The
// toolkit's sliders, scrollbars and counters call back from code that is not virtual, so
// their callback is relayed; classes with a handler of their own call handleDrag and
// handleRelease.
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Valuator.H>
#include <sigc++/signal.h>

#include "toolkit/RelayedCallback.h"
#include "toolkit/changeMark.h"
#include "toolkit/inputBlocking.h"

namespace orx {

template <class Base>
class ValuatorHandling : public RelayedCallback<Base> {
public:
  template <class... Args>
  explicit ValuatorHandling(Args&&... args)
      : RelayedCallback<Base>(std::forward<Args>(args)...), markedValue_(currentValue()) {}

  // Guarded; immediately before each callback of a drag step or of the release.
  sigc::signal<void, Fl_Widget*> signal_changed;

  using Base::value;
  // Clears the changed flag; on a real change stores the value, redraws it, sets the change
  // mark and returns 1; else returns 0. No signal.
  int value(double v) {
    this->clear_changed();
    if (v == currentValue()) return 0;
    Fl_Valuator::value(v);
    markChange();
    return 1;
  }

  int handle(int event) override {
    if (isInputBlocked(this)) return 1;
    const int outerEvent = event_;
    event_ = event;
    Fl_Widget_Tracker alive(this);
    const int used = Base::handle(event);
    if (alive.deleted()) return used;
    event_ = outerEvent;
    markIfMoved();
    return used;
  }

protected:
  // Whether a callback that the toolkit calls while handling `event` emits; the scrollbar's
  // keyboard calls back without the signal.
  virtual bool callbackEmits(int event) const {
    (void)event;
    return true;
  }

  // A drag step to v: on a change sets the value (change mark), marks the widget changed
  // and, with FL_WHEN_CHANGED, emits signal_changed and calls the callback.
  void handleDrag(double v) {
    if (v == currentValue()) return;
    value(v);
    this->value_damage();
    this->set_changed();
    if (this->when() & FL_WHEN_CHANGED) emitAndCallBack();
  }
  // The release: with FL_WHEN_RELEASE clears the changed flag and, when the value differs
  // from the value at the push (or FL_WHEN_NOT_CHANGED is set), emits and calls back.
  void handleRelease() {
    if (!(this->when() & FL_WHEN_RELEASE)) return;
    this->clear_changed();
    if (currentValue() != this->previous_value() || (this->when() & FL_WHEN_NOT_CHANGED))
      emitAndCallBack();
  }
  // The value moved inside the toolkit's code: take it as a change of the setter.
  void markIfMoved() {
    if (currentValue() != markedValue_) markChange();
  }

  void relayed(Fl_Widget* o, void* arg) override {
    if (callbackEmits(event_)) {
      markIfMoved();
      Fl_Widget_Tracker alive(this);
      emitWidgetSignal(signal_changed, this);
      if (alive.deleted()) return;
    }
    this->callUserCallback(o, arg);
  }

private:
  double currentValue() const { return Fl_Valuator::value(); }
  void markChange() {
    markedValue_ = currentValue();
    setChangeMark(this);
  }
  void emitAndCallBack() {
    Fl_Widget_Tracker alive(this);
    emitWidgetSignal(signal_changed, this);
    if (!alive.deleted()) this->callUserCallback(this, this->user_data());
  }

  double markedValue_;  // the value when the change mark was last set
  int event_ = 0;       // the event being handled, 0 outside the handler
};

}  // namespace orx
