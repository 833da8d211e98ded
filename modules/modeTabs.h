// The tab that the module panels give each of their modes: it only carries a label and a
// tooltip, and the mode panel under the tab bar is shown while it is chosen.
#pragma once
class Orx_Group;

namespace orx {

// An empty group at (0, 20), 416 x 10, with label size 12, to be built inside the tabs.
Orx_Group* modeTab(const char* label, const char* tip);

}  // namespace orx
