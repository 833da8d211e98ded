// Rows and module panels build their children at positions relative to the group and move
// them into place once.
#pragma once

class Fl_Group;

namespace orx {

// Moves every child of `group` by the group's own x and y, keeping sizes.
void moveChildrenBy(Fl_Group* group);

}  // namespace orx
