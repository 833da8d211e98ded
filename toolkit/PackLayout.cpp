#include "toolkit/PackLayout.h"

#include <algorithm>

namespace {

orx::PackLayout* packing(Fl_Widget* w) { return dynamic_cast<orx::PackLayout*>(w); }

bool packs(Fl_Widget* w) {
  const orx::PackLayout* p = packing(w);
  return p && p->direction != orx::packNone;
}

void layoutChildren(Fl_Group* g) {
  for (int i = 0; i < g->children(); ++i) orx::layout(g->child(i));
}

}  // namespace

void orx::layout(Fl_Widget* widget) {
  if (PackLayout* p = packing(widget))
    p->layout();
  else if (Fl_Group* g = widget->as_group())
    layoutChildren(g);
}

// Worked example (horizontal, x 100, start margin 10, end margin 5, spacing 4; A 50 wide,
// B hidden, C 30 wide): A at 110, B and C at 164, p 198 - 4 + 5 = 199, width 99.
// A window's children count from the window's own corner, not from its place on the screen.
void orx::PackLayout::layout() {
  Fl_Group* g = packedGroup();
  layoutChildren(g);
  if (direction == packNone) return;
  const bool horizontal = direction == packHorizontal;
  const int originX = g->as_window() ? 0 : g->x();
  const int originY = g->as_window() ? 0 : g->y();
  int cross = 0;
  bool anyVisible = false;
  for (int i = 0; i < g->children(); ++i) {
    const Fl_Widget* c = g->child(i);
    if (!c->visible()) continue;
    anyVisible = true;
    cross = std::max(cross, horizontal ? c->h() : c->w());
  }
  g->init_sizes();
  int p = (horizontal ? originX : originY) + start_margin;
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (horizontal)
      c->resize(p, originY, c->w(), c->h());
    else
      c->resize(originX, p, c->w(), c->h());
    if (c->visible()) p += (horizontal ? c->w() : c->h()) + spacing;
  }
  if (anyVisible) p -= spacing;
  p += end_margin;
  if (horizontal)
    g->Fl_Widget::resize(g->x(), g->y(), p - originX, cross);
  else
    g->Fl_Widget::resize(g->x(), g->y(), cross, p - originY);
}

// The nearest group at or above the laid-out one with a box (or the window) covers both the
// old and the new area, as the toolkit's hide redraws.
void orx::PackLayout::relayout() {
  if (direction == packNone) return;
  Fl_Group* top = packedGroup();
  while (top->parent() && packs(top->parent())) top = top->parent();
  orx::layout(top);
  for (Fl_Widget* w = top; w; w = w->parent())
    if (w->box() || !w->parent()) {
      w->redraw();
      break;
    }
}

void orx::relayout(Fl_Group* group) {
  if (PackLayout* p = packing(group)) p->relayout();
}

void orx::repackAfterShow(Fl_Widget* widget, bool wasVisible) {
  if (!wasVisible && widget->visible_r() && widget->parent()) relayout(widget->parent());
}

void orx::repackAfterHide(Fl_Widget* widget) {
  if (widget->parent()) relayout(widget->parent());
}

void orx::removeChild(Fl_Group* group, int index) {
  if (index < 0 || index >= group->children()) return;
  group->Fl_Group::remove(index);
  relayout(group);
  group->init_sizes();
}

void orx::removeFromParent(Fl_Widget* widget) {
  if (Fl_Group* p = widget->parent()) removeChild(p, p->find(widget));
}
