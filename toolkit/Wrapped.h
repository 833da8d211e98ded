// The members that every wrapped widget adds to its toolkit class: slot ownership through
// sigc::trackable, the modal-root flag that the input blocking reads, and the pack layout
// (PackLayout.h): every wrapped widget re-packs its parent on show, hide and deletion, and
// every wrapped group has direction, margins, spacing and layout().
#pragma once
#include <sigc++/trackable.h>

#include <utility>

#include "toolkit/PackLayout.h"

namespace orx {

// A polymorphic side base, so that code holding a plain Fl_Widget* (a parent, an event
// target) reaches the members with dynamic_cast.
class WidgetMembers : public sigc::trackable {
public:
  virtual ~WidgetMembers() = default;

  // Marks the top widget of a panel; a panel sets it on itself when it is built.
  bool modal_root = false;
};

// Base of every wrapped class: the toolkit class `Base` with the added members. Slots bound
// to the widget are disconnected before the toolkit part is destroyed.
template <class Base>
class Wrapped : public PackLayoutOf<Base>, public WidgetMembers {
public:
  template <class... Args>
  explicit Wrapped(Args&&... args) : PackLayoutOf<Base>(std::forward<Args>(args)...) {}
};

}  // namespace orx
