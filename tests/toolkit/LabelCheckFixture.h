// Finds labels that do not fit where the toolkit draws them: a label inside its widget wider
// than the widget's inner box (beside the light of a light button), tab headers wider
// together than their tab bar, and a label outside its widget that runs past its group's
// edge or over a sibling. Measured with the label's own font and size, as drawn.
#pragma once
#include <string>
#include <vector>

class Fl_Choice;
class Fl_Widget;

namespace orxtest {

// One line per label that does not fit, naming the label, the widget's class and where it
// sits. Walks `root` and every descendant that is shown or is a page of a tab group.
std::vector<std::string> overflowingLabels(Fl_Widget* root);

// One line per item of `choice` that the choice would cut if it showed it: a choice draws
// its current item's text in its box less the frame, the arrow box and a margin.
std::vector<std::string> overflowingItems(Fl_Choice* choice);

}  // namespace orxtest
