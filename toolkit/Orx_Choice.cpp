#include "toolkit/Orx_Choice.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

int Orx_Choice::handle(int event) {
  if (orx::isInputBlocked(this)) return 1;
  if (!hasItems()) return 0;
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return 1;
    case FL_KEYBOARD:
      if (Fl::event_key() != ' ' || (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)))
        return 0;
      [[fallthrough]];
    case FL_PUSH:
      if (Fl::visible_focus()) Fl::focus(this);
      return popUp();
    case FL_SHORTCUT: {
      if (Fl_Widget::test_shortcut()) return popUp();
      const Fl_Menu_Item* item = orx::visibleShortcutItem(menu());
      if (!item) return 0;
      if (item != mvalue()) redraw();
      picked(item);
      return 1;
    }
    case FL_FOCUS:
    case FL_UNFOCUS:
      if (!Fl::visible_focus()) return 0;
      redraw();
      return 1;
    default:
      return 0;
  }
}

int Orx_Choice::popUp() {
  Fl_Widget_Tracker alive(this);
  orx::emitWidgetSignal(signal_popup, this);
  if (alive.deleted() || !hasItems()) return 1;
  const Fl_Menu_Item* item;
  if (Fl::scheme() || fl_contrast(textcolor(), FL_BACKGROUND2_COLOR) != textcolor()) {
    item = menu()->pulldown(x(), y(), w(), h(), mvalue(), this);
  } else {
    // The plain scheme keeps the old white look of the pulled-down menu.
    const Fl_Color c = color();
    color(FL_BACKGROUND2_COLOR);
    item = menu()->pulldown(x(), y(), w(), h(), mvalue(), this);
    if (alive.deleted()) return 1;
    color(c);
  }
  if (alive.deleted()) return 1;
  item = chosen(item);
  if (!item || item->submenu()) return 1;
  if (item != mvalue()) redraw();
  picked(item);
  return 1;
}
