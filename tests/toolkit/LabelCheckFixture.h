// Finds labels that do not fit where the toolkit draws them: a label inside its widget wider
// than the widget's inner box (beside the light of a light button), tab headers wider
// together than their tab bar, and a label outside its widget that runs past its group's
// edge or over a sibling; a choice's item wider than the choice draws it, an output field's
// text wider than the field, and a menu entry's shortcut drawn against its label. Measured
// with the label's own font and size, as drawn.
#pragma once
#include <string>
#include <vector>

class Fl_Choice;
class Fl_Menu_;
class Fl_Widget;

namespace orxtest {

// One line per label that does not fit, naming the label, the widget's class and where it
// sits. Walks `root` and every descendant that is shown or is a page of a tab group.
std::vector<std::string> overflowingLabels(Fl_Widget* root);

// One line per item of `choice` that the choice would cut if it showed it: a choice draws
// its current item's text in its box less the frame, the arrow box and a margin.
std::vector<std::string> overflowingItems(Fl_Choice* choice);

// The choices under `root` that are shown or lie on a page of a tab group, in drawing order.
std::vector<Fl_Choice*> choicesIn(Fl_Widget* root);

// One line per output field under `root` (shown, or on a tab page) that does not show its
// text whole: the text is wider than the field less the toolkit's margins, or the field has
// the keyboard focus, when the toolkit draws its caret over the first letter.
std::vector<std::string> cutOutputTexts(Fl_Widget* root);

// One line per shown entry of `menu` whose shortcut the toolkit draws closer to the entry's
// label than two spaces, in each menu that `menu` pops up (a menu bar's titles' menus, a
// pop-up button's own) and their submenus, as their entries are shown now; for a menu bar
// also each title that runs past the bar's end.
std::vector<std::string> crowdedMenuEntries(Fl_Menu_* menu);

}  // namespace orxtest
