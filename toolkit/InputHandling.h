// The wrapped text fields: signal_changed follows each callback that the toolkit's text
// field calls for an edit (with FL_WHEN_CHANGED) or on Enter and on losing focus (by its
// when() rules). The read-only release callback of output fields emits nothing. Menu
// shortcuts and control characters are refused (textFieldKeys.h), and a one-line field
// takes pasted or dropped text without control characters (textFieldPaste.h).
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <sigc++/signal.h>

#include <optional>

#include "toolkit/RelayedCallback.h"
#include "toolkit/inputBlocking.h"
#include "toolkit/textFieldKeys.h"
#include "toolkit/textFieldPaste.h"

namespace orx {

template <class Base>
class InputHandling : public RelayedCallback<Base> {
public:
  template <class... Args>
  explicit InputHandling(Args&&... args) : RelayedCallback<Base>(std::forward<Args>(args)...) {}

  // Guarded; immediately after each callback call of an edit, of Enter or of losing focus.
  sigc::signal<void, Fl_Widget*> signal_changed;

  int handle(int event) override {
    if (isInputBlocked(this)) return 1;
    if (event == FL_KEYBOARD && textFieldRefusesKey(this)) return 0;
    const bool outerSilent = silent_;
    silent_ = event == FL_RELEASE && this->readonly();
    std::optional<OneLinePaste> line;
    if (event == FL_PASTE) line.emplace(*this);
    Fl_Widget_Tracker alive(this);
    const int used = Base::handle(event);
    if (!alive.deleted()) silent_ = outerSilent;
    return used;
  }

protected:
  void relayed(Fl_Widget* o, void* arg) override {
    Fl_Widget_Tracker alive(this);
    this->callUserCallback(o, arg);
    if (alive.deleted() || silent_) return;
    emitWidgetSignal(signal_changed, this);
  }

private:
  bool silent_ = false;  // the event being handled calls back without the signal
};

}  // namespace orx
