/*
 * Adds the group's origin to each child's position, so children built relative to the group land
 * in place.
 */
#include "modules/moveChildrenBy.h"

#include <FL/Fl_Group.H>

namespace orx {

void moveChildrenBy(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* c = group->child(i);
    c->resize(c->x() + group->x(), c->y() + group->y(), c->w(), c->h());
  }
}

}  // namespace orx
