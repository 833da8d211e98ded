#include "modules/trcWindow.h"

#include "toolkit/JoinedVisibilityWindow.h"

namespace orx {

namespace {
Fl_Window* window = nullptr;
}

Fl_Window* trcWindowInstance() {
  if (!window) {
    Fl_Group* current = Fl_Group::current();
    Fl_Group::current(nullptr);
    window = new JoinedVisibilityWindow(495, 335, "TRC");
    window->end();
    Fl_Group::current(current);
  }
  return window;
}

void deleteTrcWindow() {
  delete window;
  window = nullptr;
}

}  // namespace orx
