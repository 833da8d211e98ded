// Shared material of the shell's tests: scripted message boxes and file choosers, a
// temporary HOME and small file and program helpers.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <FL/Fl_Group.H>

#include "tests/scopedGlobals.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"

namespace orxtest {

// Answers every box from a script and keeps the texts. Each text is also written to
// stderr as one line (line feeds as " | "), so that a death test can match what the
// dying process showed.
class ScriptedDialogs : public orx::Dialogs {
 public:
  ScriptedDialogs() { orx::setDialogs(this); }
  ~ScriptedDialogs() override { orx::setDialogs(nullptr); }

  void alert(const std::string& text) override;
  orx::Answer choice(const std::string& question, const std::vector<orx::Choice>& choices) override;
  bool input(const std::string& label, std::string& text) override;

  // Consumed front first, each one the question must offer; the first choice when empty.
  std::deque<orx::Answer> choiceAnswers;
  std::vector<std::string> texts;  // every alert text and question, in order
};

// Answers each file chooser with the next name, as typed, the filter left as it came; a
// cancel once the names are used up.
struct TypedNames : orx::FileChooserDialog {
  std::deque<std::string> names;
  orx::FileChooserAnswer show(const orx::FileChooserRequest& request) override;
};

// Answers every chooser with the same paths.
struct PickImages : orx::FileChooserDialog {
  explicit PickImages(std::vector<std::string> chosen) : paths(std::move(chosen)) {}
  orx::FileChooserAnswer show(const orx::FileChooserRequest&) override {
    orx::FileChooserAnswer answer;
    answer.result = orx::FileChoice::chosen;
    answer.paths = paths;
    return answer;
  }
  std::vector<std::string> paths;
};

// A fresh HOME (and no XDG folders) for one test, removed afterwards, with TMPDIR the
// empty folder `temporaryFolder` inside it.
class TempHome : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string home;
  std::string temporaryFolder;

 private:
  // HOME and the XDG folders as they were, put back after the test.
  std::vector<std::unique_ptr<ScopedEnvironment>> savedEnvironment;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
void setModificationTime(const std::string& path, long secondsSinceEpoch);
void makeDirectories(const std::string& path);
// Makes the user's preferences file of this version the shipped defaults, as a first start
// leaves it, for a fixture to store settings of its own in.
void seedUserPreferences();
// One file per extension, named after it in lower and in upper case ("jpg.jpg",
// "JPG.JPG"): the names, and the files written into `folder` (made when missing).
std::set<std::string> namesOfExtensions(const std::vector<std::string>& extensions);
void writeFilesOfExtensions(const std::string& folder, const std::vector<std::string>& extensions);
// Puts a stand-in browser opener, `home`/bin/xdg-open, that copies the page it is given to
// the returned path, complete once that path exists; PATH must lead to `home`/bin.
std::string installStandInOpener(const std::string& home);
// What a program run from `arguments` printed on its standard output, without the last
// line feed.
std::string output(const std::vector<std::string>& arguments);

}  // namespace orxtest

class Fl_Widget;
class Fl_Window;

namespace orxtest {

// Real X events sent to a shown window of this process, then dispatched by the toolkit.
// Keys are X key symbols (the ASCII code for letters); modifiers are X masks.
inline constexpr unsigned controlMask = 1u << 2;
void sendKey(Fl_Window* window, unsigned long keysym, unsigned modifierMask);
void click(Fl_Window* window, int x, int y);
void click(Fl_Widget* widget);  // in the middle of a shown widget
// Pointer events at window coordinates, sent without dispatching them, so that a script
// can queue them while the program is busy: a press and a release of `button` (4 and 5 are
// the wheel), and a move with `button` held down (0: none).
void sendButton(Fl_Window* window, int x, int y, unsigned button, bool press);
void sendMotion(Fl_Window* window, int x, int y, unsigned button);
// Moves the display's pointer itself to window coordinates, as a hand would: the toolkit's
// drag loop asks the display where the pointer is.
void movePointer(Fl_Window* window, int x, int y);
// The same key events sent without dispatching them, queued for a dialog's own loop;
// `text` as the keys that type it (letters, digits and "/.-_ ").
void queueKey(Fl_Window* window, unsigned long keysym, unsigned modifierMask = 0);
void queueText(Fl_Window* window, const std::string& text);
// What a window manager sends for a click on the close box.
void sendCloseRequest(unsigned long xid);
void sendCloseRequest(Fl_Window* window);
// Dispatches events until `done` holds or `seconds` have passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, double seconds = 5.0);
void settle();  // dispatches what is pending, for a short while
// Opens the display and holds the toolkit lock on the calling thread from then on, as the
// program's main does, so that other threads (and widgets that lock) follow the program's
// locking; once per process.
void openDisplay();

}  // namespace orxtest

namespace orxtest {

// A temporary HOME with the one application object built and its main window shown.
// SetUp of a derived fixture stores its preferences first, then calls startApplication();
// TearDown hides and deletes the application and gives the toolkit lock back.
class ShownApplication : public TempHome {
 protected:
  void startApplication();
  void TearDown() override;
};

}  // namespace orxtest

class Fl_Choice;

namespace orxtest {

// The program's file dialog, driven with real events while it waits for the user in a
// loop of its own.

// Runs `act` once, with the dialog's window, at the first wait for events once the dialog
// is shown (its loop, or a wait while it is still coming up); keys sent to it go to its
// name field. A new call replaces a watch still pending; an empty `act` cancels it.
void whenChooserIsUp(std::function<void(Fl_Window* dialog)> act);
// The first widget of type T in the subtree of `group`, null when there is none.
template <class T>
T* findIn(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i) {
    if (T* found = dynamic_cast<T*>(group->child(i))) return found;
    if (Fl_Group* inner = group->child(i)->as_group())
      if (T* found = findIn<T>(inner)) return found;
  }
  return nullptr;
}
// Picks item `index` of a shown choice as a hand does: a click opens its menu, the arrow
// keys move to the item and Enter takes it. False when the choice never shows it.
bool pickChoiceItem(Fl_Choice* choice, int index);
// Picks each item of the dialog's "Show" choice in turn, as pickChoiceItem does, and calls
// `visit` with its index and label once it is picked; a failure ends the walk.
void pickEachFilter(Fl_Window* dialog, const std::function<void(int, const std::string&)>& visit);
// The files the dialog lists (its folders, which end in '/', left out).
std::set<std::string> listedFiles(Fl_Window* dialog);

}  // namespace orxtest
