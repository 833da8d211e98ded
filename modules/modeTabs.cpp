/*
 * Creates the empty labelled group each mode tab uses, closed at once with end().
 */
#include "modules/modeTabs.h"

#include "toolkit/Orx_Group.h"

namespace orx {

Orx_Group* modeTab(const char* label, const char* tip) {
  Orx_Group* o = new Orx_Group(0, 20, 416, 10, label);
  o->tooltip(tip);
  o->labelsize(12);
  o->end();
  return o;
}

}  // namespace orx
