/*
 * Builds the text of preferences files in the toolkit's format, switches the process locale, and
 * runs the ParameterApp fixture that the Preferences window tests derive from. SetUp must run
 * before start: it points the colour-folder variable at the shared test profiles, puts the main
 * menu back as first built and makes the preferences directory so that fixture files can be
 * written before the application reads them. start opens the display once per process, builds an
 * OrxApplication and reads it back through `application`; quit, restart and TearDown end it. The
 * other members reach into that live application, so they need a started one.
 */
#include "tests/app/ParameterFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Tabs.H>

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdlib>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "modules/ORXExposerUI.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/windowSizing.h"
#include "image/colour/iccProfiles.h"
#include "app/mainMenu.h"
#include "base/paths.h"
#include "image/colour/systemColour.h"

// Last: it brings the X headers, whose macros clash with the names above.
#include <FL/x.H>

namespace orxtest {

namespace {

// Each pair becomes "key:value" on its own line, in the given order; {{"a", "1"}} gives "a:1\n"
// and no keys give "".
std::string keyLines(const Keys& keys) {
  std::string text;
  for (const auto& [key, value] : keys) text += key + ":" + value + "\n";
  return text;
}

// The main menu as built; an application changes its entries.
void restoreMainMenu() {
  // The static copy is taken at the first call only, so that first call must come before any
  // application changes the menu. SetUp makes it before start. It holds the items from index 0
  // through menuAbout + 2.
  static const std::vector<Fl_Menu_Item> pristine(orx::mainMenu,
                                                  orx::mainMenu + orx::menuAbout + 3);
  // Writes the saved items back over the live array in place, undoing what the previous
  // application changed.
  std::copy(pristine.begin(), pristine.end(), orx::mainMenu);
}

}  // namespace

std::string preferencesText(const Keys& root, const Keys& parameter,
                            const std::vector<Keys>& sets) {
  // Each group header is followed by a blank line. The sets are numbered from 0 in the order
  // given, so a single set becomes "[./parameter/param_set_0]".
  std::string text = std::string("; FLTK preferences file format 1.0\n; vendor: ") +
                     orx::preferencesVendor + "\n; application: " + orx::preferencesApplication +
                     "\n\n[.]\n\n" + keyLines(root) + "\n[./parameter]\n\n" + keyLines(parameter);
  for (std::size_t n = 0; n < sets.size(); ++n)
    text += "\n[./parameter/param_set_" + std::to_string(n) + "]\n\n" + keyLines(sets[n]);
  return text;
}

std::string wholePreferencesText(const Keys& root, Keys parameter, std::vector<Keys> sets) {
  // These values fill only the keys a set lacks, so a key the caller gives keeps its value.
  static const Keys newSet = {
      {"param_set_stock_", "0"}, {"param_input_format_", "0"},
      {"param_input_color_space_", "(i) sRGB G2.2"}, {"param_preserve_embedded_profile_", "1"},
      {"param_input_trc_", "none"}, {"param_input_min_red_", "0.01"},
      {"param_input_min_green_", "0.01"}, {"param_input_min_blue_", "0.01"},
      {"param_input_max_red_", "0.9"}, {"param_input_max_green_", "0.9"},
      {"param_input_max_blue_", "0.9"}, {"param_output_format_", "4"},
      {"param_output_color_space_", "(i) sRGB G2.2"}, {"param_output_dynamic_range_", "7"},
      {"param_preserve_input_device_profile_", "1"}, {"param_output_trc_", "none"},
      {"param_display_color_space_", "(i) sRGB G2.2"}, {"param_display_dynamic_range_", "7"},
      {"param_display_system_profile_", "1"}};
  // Appends each value whose key is absent from `keys`. Existing entries keep their value and
  // their place ahead of the appended ones.
  const auto addMissing = [](Keys& keys, const Keys& values) {
    for (const auto& value : values)
      if (std::none_of(keys.begin(), keys.end(),
                       [&](const auto& key) { return key.first == value.first; }))
        keys.push_back(value);
  };
  for (Keys& set : sets) addMissing(set, newSet);
  // The count comes from the number of sets, so two sets give "param_set_entries_:2" unless
  // `parameter` already holds that key.
  addMissing(parameter, {{"param_set_entries_", std::to_string(sets.size())},
                         {"param_set_last_value_", "0"}});
  return preferencesText(root, parameter, sets);
}

std::string colordProfile(const char* name) {
  return std::string(ORX_TESTDATA_DIR) + "/icc/colord/" + name;
}
std::string freeProfile(const char* name) {
  return std::string(ORX_TESTDATA_DIR) + "/icc/icc-profiles-free/" + name;
}

// The outcome of localedef is judged only by whether setlocale succeeds afterwards; its exit
// status is collected and not read.
bool useGermanLocale(const std::string& folder) {
  std::vector<std::string> args = {"localedef", "-i", "de_DE", "-f", "UTF-8",
                                   folder + "/de_DE.UTF-8"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // The program is found through PATH and gets this process's environment. When it cannot be
  // started, the locale is left unchanged.
  if (posix_spawnp(&pid, "localedef", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  // LOCPATH must be set before setlocale, so that the C library looks for "de_DE.UTF-8" in
  // `folder`.
  setenv("LOCPATH", folder.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

void useCLocale() {
  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

void ParameterApp::SetUp() {
  TempHome::SetUp();
  // The profile list is made once per process, so every test of a process sets the same.
  const std::string folders = std::string(ORX_TESTDATA_DIR) + "/icc/colord:" +
                              ORX_TESTDATA_DIR + "/icc/icc-profiles-free";
  // Overwrites any value in the environment, so the application built by start finds only the two
  // test folders.
  setenv(orx::colourDirectoriesVariable, folders.c_str(), 1);
  restoreMainMenu();
  makeDirectories(orx::preferencesDirectory());
}

// quit runs only while an application still exists, so a test may end it itself first.
void ParameterApp::TearDown() {
  if (application) quit();
  settle();
  TempHome::TearDown();
}

// With no name, the file is "<preferencesApplication>.prefs" in the preferences directory.
std::string ParameterApp::preferencesPath(const std::string& fileName) const {
  return orx::preferencesDirectory() + "/" +
         (fileName.empty() ? std::string(orx::preferencesApplication) + ".prefs" : fileName);
}

// Positions are set before the main window is shown. A null `shown` leaves every window unshown.
void ParameterApp::start(bool shown) {
  openDisplay();
  new OrxApplication;
  if (!shown) return;
  application->windows->mainWindow->position(800, 40);
  application->windows->toolsWindow->position(1120, 760);  // away from the other tests' windows
  application->windows->exifInfoWindow->position(980, 700);
  application->windows->showMainWindow();
  ASSERT_TRUE(waitUntil([] { return application->windows->mainWindow->shown() != 0; }));
  settle();
}

void ParameterApp::quit() {
  application->hideAllWindows();
  delete application;
}

// The settle between quit and start lets the old windows' pending events drain. The menu is
// restored because the old application changed its entries.
void ParameterApp::restart() {
  quit();
  settle();
  restoreMainMenu();
  start(true);
}

OrxApplication& ParameterApp::app() { return *application; }
OrxPreferencesWindow& ParameterApp::window() { return *application->parameters->preferencesWindow; }

// The labels of the "Parameter Set" items, in menu order.
std::vector<std::string> ParameterApp::setNames() {
  std::vector<std::string> names;
  for (int i = 0; i < window().parameterSetItems.size(); ++i)
    names.push_back(window().parameterSetItems.label(i));
  return names;
}

// The item's user data is taken to be its OrxParameterSet; `index` must name an existing item.
OrxParameterSet& ParameterApp::set(int index) {
  return *static_cast<OrxParameterSet*>(window().parameterSetItems.userData(index));
}

// Setting value() alone runs no callback, so the handler is called afterwards by hand.
void ParameterApp::select(int index) {
  window().parameterSetChoice->value(index);
  app().parameters->showCurrentParameterSet();
}

// Pumps events in 0.02 s waits until a whole second passes with nothing busy. It gives up with a
// failure after 300 s.
void ParameterApp::quiet() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::seconds(300);
  Clock::time_point calmSince = Clock::now();
  while (Clock::now() - calmSince < std::chrono::seconds(1)) {
    ASSERT_LT(Clock::now(), end) << "the updates never ended";
    const Clock::time_point before = Clock::now();
    Fl::wait(0.02);
    // A long wait ran a task inside it.
    if (taskState.load() != taskIdle || sizingWindow ||
        Clock::now() - before > std::chrono::milliseconds(100))
      calmSince = Clock::now();
  }
}

// Null when the exposer's first child is not a tab bar.
Fl_Tabs* ParameterApp::exposerTabs() {
  return dynamic_cast<Fl_Tabs*>(app().windows->exposer->child(0));
}

Fl_Widget* ParameterApp::exposerPage(const std::string& label) {
  Fl_Tabs* tabs = exposerTabs();
  // Unlabelled pages are skipped; with no tab bar the loop never runs and the result is null.
  for (int i = 0; tabs && i < tabs->children(); ++i)
    if (tabs->child(i)->label() && tabs->child(i)->label() == label) return tabs->child(i);
  return nullptr;
}

}  // namespace orxtest
