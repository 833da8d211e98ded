// Base of the wrapped classes whose toolkit code calls the callback from places that are not
// virtual (text edits, valuator drags, tab switches): the widget's toolkit callback is a
// relay, so that the class can emit its signal right before or after the user's callback.
// Set and call callbacks through the wrapped class; setting one through a plain Fl_Widget*
// replaces the relay and silences the signal.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>

#include "toolkit/Wrapped.h"

namespace orx {

template <class Base>
class RelayedCallback : public Wrapped<Base> {
public:
  template <class... Args>
  explicit RelayedCallback(Args&&... args) : Wrapped<Base>(std::forward<Args>(args)...) {
    Fl_Widget::callback(relay);
  }

  void callback(Fl_Callback* cb, void* p) {
    userCallback_ = cb;
    this->user_data(p);
  }
  void callback(Fl_Callback* cb) { userCallback_ = cb; }
  void callback(Fl_Callback0* cb) { userCallback_ = reinterpret_cast<Fl_Callback*>(cb); }
  void callback(Fl_Callback1* cb, long p = 0) {
    userCallback_ = reinterpret_cast<Fl_Callback*>(cb);
    this->user_data(reinterpret_cast<void*>(static_cast<fl_intptr_t>(p)));
  }
  Fl_Callback_p callback() const { return userCallback_; }

  // A callback called by code emits nothing, as in the toolkit.
  void do_callback() { callUserCallback(this, this->user_data()); }
  void do_callback(Fl_Widget* o, long arg) {
    callUserCallback(o, reinterpret_cast<void*>(static_cast<fl_intptr_t>(arg)));
  }
  void do_callback(Fl_Widget* o, void* arg = nullptr) { callUserCallback(o, arg); }

protected:
  // The toolkit's callback call: the changed flag is cleared after any callback other than
  // the default one. The widget may be deleted by the callback.
  void callUserCallback(Fl_Widget* o, void* arg) {
    Fl_Widget_Tracker alive(this);
    userCallback_(o, arg);
    if (alive.deleted()) return;
    if (userCallback_ != Fl_Widget::default_callback) this->clear_changed();
  }

  // Called wherever the toolkit's own code calls the widget's callback; the class calls
  // callUserCallback and emits its signal in the order it promises.
  virtual void relayed(Fl_Widget* o, void* arg) = 0;

private:
  static void relay(Fl_Widget* o, void* arg) {
    if (auto* self = dynamic_cast<RelayedCallback*>(o)) self->relayed(o, arg);
  }

  Fl_Callback* userCallback_ = Fl_Widget::default_callback;
};

}  // namespace orx
