// The application built under a temporary HOME from preferences fixtures, with the shared
// real ICC profiles as the colour folders and scripted message boxes; the material of the
// parameter-set, preference-group and Preferences window tests.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "tests/app/ShellFixture.h"

class Fl_Tabs;
class Fl_Widget;
class OrxApplication;
class OrxParameterSet;
class OrxPreferencesWindow;

namespace orxtest {

using Keys = std::vector<std::pair<std::string, std::string>>;

// A preferences file of the toolkit's format: the root keys `root` (at least one, so that
// it is no first run) and the group "parameter" with `parameter` and one subgroup
// "param_set_<n>" per entry of `sets`.
std::string preferencesText(const Keys& root, const Keys& parameter, const std::vector<Keys>& sets);
// The same as a file of this version holds it: each set given a new set's value of every key
// it lacks (and no stock mark), and the group the count and the selection 0 unless
// `parameter` gives them.
std::string wholePreferencesText(const Keys& root, Keys parameter, std::vector<Keys> sets);

// The shared real profiles: two files described "sRGB", two "Compatible with Adobe RGB
// (1998)". The list is built-ins first, then the paths in byte order.
std::string colordProfile(const char* name);
std::string freeProfile(const char* name);

// Makes the German locale in `folder` (the system may have none installed), points the C
// library at it and switches the whole process to it; false when that fails.
// useCLocale() switches back.
bool useGermanLocale(const std::string& folder);
void useCLocale();

class ParameterApp : public TempHome {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The file of this version's user preferences, or of `fileName` beside it.
  std::string preferencesPath(const std::string& fileName = "") const;
  // Builds the application; with `shown` its main window is shown too.
  void start(bool shown = false);
  // Ends the application as a quit does, short of ending the process: its windows hidden
  // and the object deleted, which writes the user's files.
  void quit();
  // Quits and builds the application again on the same HOME, its main window shown.
  void restart();
  OrxApplication& app();
  OrxPreferencesWindow& window();
  std::vector<std::string> setNames();
  OrxParameterSet& set(int index);
  void select(int index);  // in the "Parameter Set" choice, with its handler
  // Waits until no task has run and no window has been sized for a second: the changes a
  // task deferred and a pending preview rebuild run from the idle loop after it.
  void quiet();
  // The HDR creation module's tab bar and its page labelled `label` (null when absent).
  Fl_Tabs* exposerTabs();
  Fl_Widget* exposerPage(const std::string& label);

  ScriptedDialogs dialogs;
};

}  // namespace orxtest
