// The names of the controls the running program shows a user, gathered from its windows:
// what a page of the manual may name as a control. Its main menu is translated once per
// process, so each language is gathered in a process of its own.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace orxtest {

struct ProgramLabels {
  // Labels of buttons, check boxes, tabs, groups and fields, window titles, the items of
  // choices and menus, and the shortcuts as a menu shows them ("Ctrl+Shift+M"), each as the
  // toolkit draws it: '&' markers gone ("&&" is one '&'), blanks and line breaks one blank.
  std::set<std::string> labels;
  // Every path of the menus, a level at a time: "Images › Orientation" and "Images ›
  // Orientation › Flip Horizontal" (U+203A between blanks).
  std::set<std::string> menuPaths;

  // One entry a line, "label " or "path " before it, and back.
  std::string text() const;
  static ProgramLabels fromText(const std::string& text);
};

// What `label` shows once the toolkit draws it, by the rules above.
std::string shownText(const char* label);

// Gathers the labels of the application (`application`, its main window shown, the
// catalogue of the language under test bound) in every window a user can open and every
// state its tabs, choices, modules and views can be put in. `images` are the paths the
// file choosers answer with; `home` is the folder the run may write into. The toolkit's
// message boxes must be the ones shown (no scripted dialogs installed).
ProgramLabels gatherProgramLabels(const std::vector<std::string>& images, const std::string& home);

}  // namespace orxtest
