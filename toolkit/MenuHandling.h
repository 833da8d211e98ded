// The wrapped menus (choice, menu bar, menu button): signal_popup before a choice pops up,
// and picked(), through which every pick passes, emits signal_picked right before the
// item's or the widget's callback. The toolkit's handlers call its own picked(), which is
// not virtual, so the wrapped classes handle their events themselves. Their shortcuts act
// only on visible, active entries (menuShortcut.h).
#pragma once
#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Item.H>
#include <sigc++/signal.h>

#include "toolkit/Wrapped.h"
#include "toolkit/changeMark.h"
#include "toolkit/inputBlocking.h"
#include "toolkit/menuShortcut.h"

namespace orx {

template <class Base>
class MenuHandling : public Wrapped<Base> {
public:
  template <class... Args>
  explicit MenuHandling(Args&&... args) : Wrapped<Base>(std::forward<Args>(args)...) {}

  // Guarded; by a choice just before its menu pops up, so that slots can refill the items.
  sigc::signal<void, Fl_Widget*> signal_popup;
  // Guarded; immediately before the callback of a picked item.
  sigc::signal<void, Fl_Widget*> signal_picked;

  using Base::value;
  // Clear the changed flag; on a change of the current item set the change mark and return 1.
  int value(const Fl_Menu_Item* item) { return marked(Base::value(item)); }
  int value(int index) { return marked(Base::value(index)); }

  // The pick of an item by the user: radio and toggle items change, the item becomes
  // current (without the change mark) and, by the when() rules, signal_picked is emitted
  // and the item's callback (else the widget's) called.
  const Fl_Menu_Item* picked(const Fl_Menu_Item* item);
  // The pick of the visible, active item whose shortcut the current key event is.
  const Fl_Menu_Item* test_shortcut() { return picked(visibleShortcutItem(this->menu())); }

protected:
  bool hasItems() const { return this->menu() && this->menu()->text; }
  // The entry that a popped-up menu returned. The menu's own shortcut lookup also matches
  // hidden and inactive entries, which the user cannot have chosen otherwise: such an entry
  // gives way to the shown, active entry of the same shortcut, if any. The entry's own
  // shortcut decides, not the key event: the menu may have handled a key release or a
  // motion after the key press before it returned.
  const Fl_Menu_Item* chosen(const Fl_Menu_Item* item) const {
    if (!item || isReachable(this->menu(), item)) return item;
    return reachableShortcutItem(this->menu(), item->shortcut_);
  }

private:
  int marked(int changed) {
    if (changed) setChangeMark(this);
    return changed;
  }
};

template <class Base>
const Fl_Menu_Item* MenuHandling<Base>::picked(const Fl_Menu_Item* item) {
  if (!item) return item;
  auto* editable = const_cast<Fl_Menu_Item*>(item);
  if (item->radio()) {
    if (!item->value()) {
      this->set_changed();
      this->setonly(editable);
    }
    this->redraw();
  } else if (item->flags & FL_MENU_TOGGLE) {
    this->set_changed();
    editable->flags ^= FL_MENU_VALUE;
    this->redraw();
  } else if (item != this->mvalue()) {
    this->set_changed();
  }
  const bool changed = this->changed();
  Fl_Menu_::value(item);  // clears the changed flag
  if (changed) this->set_changed();
  if (!(this->when() & (FL_WHEN_CHANGED | FL_WHEN_RELEASE))) return item;
  if (!this->changed() && !(this->when() & FL_WHEN_NOT_CHANGED)) return item;
  Fl_Widget_Tracker alive(this);
  emitWidgetSignal(signal_picked, this);
  if (alive.deleted()) return item;
  if (item->callback_)
    item->do_callback(this);
  else
    this->do_callback();
  return item;
}

}  // namespace orx
