#include "toolkit/Orx_Choice.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <algorithm>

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

// The toolkit draws the box and the arrow, with no item; the item follows here.
void Orx_Choice::draw() {
  const Fl_Menu_Item* shown = mvalue();
  const bool wasChanged = changed();
  Fl_Menu_::value(static_cast<const Fl_Menu_Item*>(nullptr));
  Fl_Choice::draw();
  Fl_Menu_::value(shown);
  if (wasChanged) set_changed();
  else clear_changed();
  if (shown) drawItem(*shown);
}

// Columns as the toolkit's choice gives them; rows inside the frame's lines, which no scheme
// draws thicker than a down box's (the plastic scheme insets its up box further).
void Orx_Choice::drawItem(const Fl_Menu_Item& item) {
  const Fl_Boxtype frame = Fl::scheme() ? FL_UP_BOX : FL_DOWN_BOX;
  const int inside = h() - Fl::box_dh(frame);
  const int arrow = Fl::is_scheme("gtk+") ? widestArrow : std::min(inside, widestArrow);
  const int X = x() + Fl::box_dx(frame), W = w() - arrow - Fl::box_dw(frame);
  const int Y = y() + Fl::box_dy(FL_DOWN_BOX), H = h() - Fl::box_dh(FL_DOWN_BOX);
  Fl_Menu_Item m = item;
  if (active_r()) m.activate();
  else m.deactivate();
  fl_push_clip(X, Y, W, H);
  fl_draw_shortcut = 2;  // a single '&' is drawn as nothing
  if (Fl::scheme()) {
    Fl_Label l{};
    l.value = m.text;
    l.type = m.labeltype_;
    l.font = m.labelsize_ || m.labelfont_ ? m.labelfont_ : textfont();
    l.size = m.labelsize_ ? m.labelsize_ : textsize();
    l.color = m.labelcolor_ ? m.labelcolor_ : textcolor();
    if (!m.active()) l.color = fl_inactive(l.color);
    l.draw(X + itemMargin, Y, std::max(0, W - 2 * itemMargin), H, FL_ALIGN_LEFT);
    if (Fl::focus() == this) draw_focus(box(), X, Y, W, H);
  } else {
    m.draw(X, Y, W, H, this, Fl::focus() == this);
  }
  fl_draw_shortcut = 0;
  fl_pop_clip();
}
