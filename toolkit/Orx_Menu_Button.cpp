/*
 * Gives the menu button three roles by box and type. Without a box it is a pop-up opened by the
 * right mouse button. A typed one pops up at the pointer for the buttons its type bits allow. A
 * boxed, untyped one pulls its menu down from itself and draws its own pressed look and arrow.
 */
#include "toolkit/Orx_Menu_Button.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

int Orx_Menu_Button::handle(int event) {
  if (!hasItems()) return 0;
  switch (event) {
    case FL_ENTER:
    case FL_LEAVE:
      return (box() && !type()) ? 1 : 0;
    case FL_PUSH:
      if (!box()) {
        if (Fl::event_button() != 3) return 0;
      } else if (type()) {
        // Type bit n-1 enables mouse button n: a type of 4 accepts only button 3.
        if (!(type() & (1 << (Fl::event_button() - 1)))) return 0;
      }
      if (Fl::visible_focus()) Fl::focus(this);
      popup();
      return 1;
    case FL_KEYBOARD:
      if (!box()) return 0;
      if (Fl::event_key() != ' ' || (Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT | FL_META)))
        return 0;
      popup();
      return 1;
    case FL_SHORTCUT:
      // Alt with the label's underlined letter opens the menu of a button that shows; a
      // pop-up opens by the mouse alone and leaves that key to the menu bar's titles.
      if (box() && !type() && Fl_Widget::test_shortcut()) {
        popup();
        return 1;
      }
      return test_shortcut() != nullptr;
    case FL_FOCUS:
    case FL_UNFOCUS:
      if (!box() || !Fl::visible_focus()) return 0;
      redraw();
      return 1;
    default:
      return 0;
  }
}

const Fl_Menu_Item* Orx_Menu_Button::popup() {
  pressed_ = true;
  redraw();
  Fl_Widget_Tracker alive(this);
  const Fl_Menu_Item* item;
  if (!box() || type()) {
    popup_x = Fl::event_x();
    popup_y = Fl::event_y();
    item = menu()->popup(popup_x, popup_y, label(), preselect ? mvalue() : nullptr, this);
  } else {
    item = menu()->pulldown(x(), y(), w(), h(), nullptr, this);
  }
  // Showing the menu runs the event loop, which may delete the button; in that case no member is
  // touched.
  if (alive.deleted()) return item;
  pressed_ = false;
  item = chosen(item);
  picked(item);
  if (alive.exists()) redraw();
  return item;
}

void Orx_Menu_Button::draw() {
  if (!box() || type()) return;
  // The arrow's height comes from the label size rounded down to even: a label size of 14 gives 11
  // & -2 = 10.
  const int H = (labelsize() - 3) & -2;
  const int X = x() + w() - H - Fl::box_dx(box()) - Fl::box_dw(box()) - 1;
  const int Y = y() + (h() - H) / 2;
  draw_box(pressed_ ? fl_down(box()) : box(), color());
  draw_label(x() + Fl::box_dx(box()), y(), X - x() + 2, h());
  if (Fl::focus() == this) draw_focus();
  fl_color(active_r() ? FL_DARK3 : fl_inactive(FL_DARK3));
  fl_line(X + H / 2, Y + H, X, Y, X + H, Y);
  fl_color(active_r() ? FL_LIGHT3 : fl_inactive(FL_LIGHT3));
  fl_line(X + H, Y, X + H / 2, Y + H);
}
