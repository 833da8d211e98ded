// What the module panels share in building their modes: a tab that only carries a label and
// tooltip, and a mode panel settled under it.
#pragma once
class Fl_Group;
class Orx_Group;

namespace orx {

// An empty group at (0, 20), 416 x 10, with label size 12, to be built inside the tabs.
Orx_Group* modeTab(const char* label, const char* tip);

// A mode panel built at (0, 25) with its children at panel coordinates from (0, 0): no box,
// background 49, children moved into place, hidden until its tab is chosen.
void settleModePanel(Fl_Group* panel);
template <class Mode>
Mode* modePanel(Mode* panel) {
  settleModePanel(panel);
  return panel;
}

}  // namespace orx
