// A walk through every window and state of the running program, and the names of the
// controls it shows a user, gathered on that walk: what a page of the manual may name as a
// control. Its main menu is translated once per process, so each language is walked in a
// process of its own.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/app/ParameterFixture.h"

class Fl_Widget;

namespace orxtest {

// A test that walks the application in one language in a process of its own: it runs itself
// again with LANGUAGE set and, in `variable`, the file that run writes its result to. The
// main menu and the toolkit's boxes take a language's words once a process.
class LanguageProcess : public ParameterApp {
 protected:
  explicit LanguageProcess(const char* variable) : variable_(variable) {}
  void SetUp() override;
  // In the test's own process: what its run in `language` ("en", "de", "it") wrote.
  std::string runIn(const std::string& language);
  // The file to write to in a run started by runIn; null in the test's own process.
  const char* resultFile() const;
  // In that run: the catalogue of LANGUAGE bound under the locale the program's start-up
  // takes, the toolkit's message boxes the ones shown, the application started with its
  // main window shown; returns the bracket's images for the file choosers to answer with.
  std::vector<std::string> startInLanguage();

 private:
  const char* variable_;
};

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

// Walks the application (`application`, its main window shown, the catalogue of the language
// under test bound) through every window a user can open and every state its tabs, choices,
// folds, modules and views can be put in, the project manager with projects, a template and
// its settings, the editor with `images` open, the repair of moved image folders and the
// alerts, and calls `look` with each window or panel in each state, as shown then. `images`
// are the paths the file choosers answer with; `home` is the folder the run may write into.
// The toolkit's message boxes must be the ones shown (no scripted dialogs installed).
void walkProgram(const std::vector<std::string>& images, const std::string& home,
                 const std::function<void(Fl_Widget* root)>& look);

// The labels the walk above meets.
ProgramLabels gatherProgramLabels(const std::vector<std::string>& images, const std::string& home);

}  // namespace orxtest
