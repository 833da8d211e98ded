// Finds texts that do not show whole where the toolkit draws them: a label inside its widget
// that reaches past the widget's inner box (beside the light of a light button), or within
// two pixels of its frame, or whose ink, descenders included, runs past the frame at the top
// or bottom; tab headers wider together than their tab bar; a label outside its widget that
// runs past its group's edge, over another widget or closer to one than the toolkit sets it
// from its own; a choice's item wider or taller than the choice draws it, an output field's
// text wider or taller than the field, a value field's values of its range wider than the
// field, and a menu entry's shortcut drawn against its label. Measured with the text's own
// font and size, as drawn.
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
// its current item's text in its box less the frame, the arrow box and a margin, and cuts
// its ink, descenders included, at the frame (the toolkit's own a pixel inside it).
std::vector<std::string> overflowingItems(Fl_Choice* choice);

// The choices under `root` that are shown or lie on a page of a tab group, in drawing order.
std::vector<Fl_Choice*> choicesIn(Fl_Widget* root);

// One line per output field, value output or value input under `root` (shown, or on a tab
// page) that does not show its text whole: the text is wider than the field less the
// toolkit's margins (a path excepted, as long as the user's folders make it), its ink taller
// than the field's frame holds, or the field has the keyboard focus, when the toolkit draws
// its caret over the first letter. A list of lines is measured line by line.
std::vector<std::string> cutOutputTexts(Fl_Widget* root);

// One line per value field under `root` (shown, or on a tab page: value inputs, spinners
// and counters) whose lowest value, highest value or value of the widest text of its range
// the field would not show whole. Each is set in turn, and the value the field held is given
// back (no signal, no change mark).
std::vector<std::string> cutValueTexts(Fl_Widget* root);

// One line per shown entry of `menu` whose shortcut the toolkit draws closer to the entry's
// label than two spaces, in each menu that `menu` pops up (a menu bar's titles' menus, a
// pop-up button's own) and their submenus, as their entries are shown now; for a menu bar
// also each title that runs past the bar's end.
std::vector<std::string> crowdedMenuEntries(Fl_Menu_* menu);

}  // namespace orxtest
