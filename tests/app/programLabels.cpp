#include "tests/app/programLabels.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Scroll.H>
#include <FL/Fl_Tabs.H>
#include <FL/Fl_Window.H>

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <vector>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/aboutWindowUI.h"
#include "app/mainMenu.h"
#include "app/overwriteDialogUI.h"
#include "app/savePanelUI.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/json.h"
#include "modules/trcWindow.h"
#include "projects/OrxBatchRunner.h"
#include "projects/OrxProject.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "tests/app/ShellFixture.h"
#include "tests/childOutput.h"
#include "tests/image/imageTestFixture.h"
#include "tests/scopedGlobals.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Menu_Bar.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/backgroundTask.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/compressorMappingUI.h"
#include "views/Preview.h"
#include "views/PreviewUI.h"
#include "views/navigatorUI.h"

#include <FL/fl_draw.H>  // last: it brings the X headers, whose macros clash with names above

namespace orxtest {

namespace {

const std::string levelMark = " \u203a ";

// Gathers the labels a window shows.
class LabelCollector {
 public:
  explicit LabelCollector(ProgramLabels& found) : found_(found) {}
  // `widget` and what it holds that shows; `root` is walked even while hidden.
  void collect(Fl_Widget* widget, bool root);

 private:
  void add(const char* label);
  void addMenu(const Fl_Menu_Item* first, const std::string& path, bool paths);

  ProgramLabels& found_;
};

// Puts windows into the states a user can choose, and looks at each.
class Walk {
 public:
  // Buttons labelled `openerLabels`, and `openers`, open a window of their own (a file
  // chooser, a box): each is clicked once where a walk finds it in a shown window.
  Walk(std::function<void(Fl_Widget*)> look, std::set<std::string> openerLabels,
       std::set<Fl_Widget*> openers)
      : look_(std::move(look)), openerLabels_(std::move(openerLabels)),
        openers_(std::move(openers)) {}

  // Looks at `root` now and in every state its tabs, choices and folds give: each page of a
  // tab group and each item of a choice is picked once, as a click would, and each fold
  // clicked open or shut, and `root` walked again; the previous page, item or fold is taken
  // back afterwards.
  void explore(Fl_Widget* root);

 private:
  bool opens(Fl_Widget* widget) const;
  void turnFolds(Fl_Widget* root);

  std::function<void(Fl_Widget*)> look_;
  std::set<std::string> openerLabels_;
  std::set<Fl_Widget*> openers_;
  std::set<Fl_Widget*> pressed_;
  std::set<std::pair<Fl_Widget*, int>> tried_;
};

// A page of a tab group, or an item of a choice a user can pick.
std::vector<int> options(Fl_Widget* widget) {
  std::vector<int> found;
  if (auto* tabs = dynamic_cast<Fl_Tabs*>(widget)) {
    for (int i = 0; i < tabs->children(); ++i) found.push_back(i);
  } else if (auto* choice = dynamic_cast<Fl_Choice*>(widget)) {
    const Fl_Menu_Item* items = choice->menu();
    for (int i = 0; items && i < choice->size() - 1; ++i)
      if (items[i].text && *items[i].text && items[i].visible() && items[i].active())
        found.push_back(i);
  }
  return found;
}

int currentOption(Fl_Widget* widget) {
  if (auto* tabs = dynamic_cast<Fl_Tabs*>(widget)) return tabs->find(tabs->value());
  return static_cast<Fl_Choice*>(widget)->value();
}

// Everything a picked page or item set off: the events and idle work it queued, and the
// tasks it started.
void calm() {
  for (int i = 0; i < 5; ++i) Fl::wait(0.001);
  waitUntil([] { return taskState.load() == taskIdle; }, 300);
  for (int i = 0; i < 5; ++i) Fl::wait(0.001);
}

void pick(Fl_Widget* widget, int option) {
  if (auto* tabs = dynamic_cast<Fl_Tabs*>(widget)) {
    if (option >= tabs->children()) return;
    tabs->value(tabs->child(option));
    tabs->do_callback();
  } else {
    auto* choice = static_cast<Fl_Choice*>(widget);
    if (option >= choice->size() - 1) return;
    choice->picked(&choice->menu()[option]);
  }
  calm();
}

bool contains(Fl_Widget* root, Fl_Widget* widget) {
  for (Fl_Widget* w = widget; w; w = w->parent())
    if (w == root) return true;
  return false;
}

// `root` and every widget in it that shows: its own flag and its groups' say so.
std::vector<Fl_Widget*> shownWidgets(Fl_Widget* root) {
  std::vector<Fl_Widget*> found{root};
  for (std::size_t i = 0; i < found.size(); ++i)
    if (Fl_Group* group = found[i]->as_group())
      for (int c = 0; c < group->children(); ++c)
        if (group->child(c)->visible()) found.push_back(group->child(c));
  return found;
}

// Scrolls every scroll holding `widget` so that it shows, as a hand would, and clicks it.
void clickInView(Fl_Widget* widget) {
  for (Fl_Group* group = widget->parent(); group; group = group->parent()) {
    auto* scroll = dynamic_cast<Fl_Scroll*>(group);
    if (!scroll) continue;
    const int top = scroll->y() + Fl::box_dy(scroll->box());
    const int bottom = top + scroll->h() - Fl::box_dh(scroll->box()) - Fl::scrollbar_size();
    int by = 0;
    if (widget->y() < top) by = widget->y() - top;
    else if (widget->y() + widget->h() > bottom) by = widget->y() + widget->h() - bottom;
    if (by != 0) {
      scroll->scroll_to(scroll->xposition(), scroll->yposition() + by);
      calm();
    }
  }
  click(widget);
  calm();
}

void Walk::explore(Fl_Widget* root) {
  look_(root);
  std::vector<Fl_Widget*> openers, switches;
  for (Fl_Widget* w : shownWidgets(root)) {
    if (opens(w)) openers.push_back(w);
    if ((dynamic_cast<Fl_Tabs*>(w) || dynamic_cast<Fl_Choice*>(w)) && w->active_r())
      switches.push_back(w);
  }
  for (Fl_Widget* opener : openers)
    if (contains(root, opener) && opener->visible_r() && opener->active_r() &&
        pressed_.insert(opener).second)
      clickInView(opener);
  for (Fl_Widget* s : switches) {
    if (!contains(root, s)) continue;  // a pick before took it away
    std::vector<int> untried;
    for (int option : options(s))
      if (tried_.insert({s, option}).second) untried.push_back(option);
    const int shown = currentOption(s);
    bool moved = false;
    for (int option : untried) {
      if (option == shown || !contains(root, s)) continue;
      pick(s, option);
      moved = true;
      explore(root);
    }
    if (moved && contains(root, s)) pick(s, shown);
  }
  turnFolds(root);
}

// Each fold of a shown window is clicked once, `root` walked in its other state, and clicked
// back.
void Walk::turnFolds(Fl_Widget* root) {
  std::vector<OrxCollapseButton*> folds;
  for (Fl_Widget* w : shownWidgets(root))
    if (auto* fold = dynamic_cast<OrxCollapseButton*>(w); fold && fold->active_r())
      folds.push_back(fold);
  for (OrxCollapseButton* fold : folds) {
    if (!contains(root, fold) || !fold->visible_r() || !tried_.insert({fold, 0}).second) continue;
    clickInView(fold);
    explore(root);
    if (contains(root, fold) && fold->visible_r()) clickInView(fold);
  }
}

void LabelCollector::collect(Fl_Widget* widget, bool root) {
  if (!root && !widget->visible()) return;
  // A window's title is in its frame, whatever its label type.
  if (widget->as_window() && !widget->parent()) add(widget->label());
  else if (widget->labeltype() != FL_NO_LABEL) add(widget->label());
  if (dynamic_cast<Fl_Choice*>(widget)) {
    addMenu(static_cast<Fl_Menu_*>(widget)->menu(), "", false);
  } else if (auto* menu = dynamic_cast<Fl_Menu_*>(widget)) {
    // A pop-up menu shows its button's label as its title.
    const bool popUp = dynamic_cast<Fl_Menu_Button*>(widget) && widget->label();
    addMenu(menu->menu(), popUp ? shownText(widget->label()) : "", true);
  }
  Fl_Group* group = widget->as_group();
  if (!group) return;
  const bool tabs = dynamic_cast<Fl_Tabs*>(group) != nullptr;
  for (int i = 0; i < group->children(); ++i) {
    // Every page's tab is drawn, the hidden pages' too.
    if (tabs && group->child(i)->labeltype() != FL_NO_LABEL) add(group->child(i)->label());
    collect(group->child(i), false);
  }
}

void LabelCollector::add(const char* label) {
  const std::string text = shownText(label);
  if (!text.empty()) found_.labels.insert(text);
}

// `first` starts a level of a menu, which ends at an item without text; `path` leads to
// it, and `paths` says whether the items are steps of a menu's paths (not of a choice).
void LabelCollector::addMenu(const Fl_Menu_Item* first, const std::string& path, bool paths) {
  for (const Fl_Menu_Item* item = first; item && item->text; item = item->next()) {
    if (!item->visible()) continue;
    const std::string text = shownText(item->label());
    if (text.empty()) continue;
    found_.labels.insert(text);
    const std::string here = path.empty() ? text : path + levelMark + text;
    if (paths && !path.empty()) found_.menuPaths.insert(here);
    if (item->shortcut()) add(fl_shortcut_label(unsigned(item->shortcut())));
    if (item->flags & FL_SUBMENU_POINTER)
      addMenu(static_cast<const Fl_Menu_Item*>(item->user_data()), here, paths);
    else if (item->flags & FL_SUBMENU)
      addMenu(item + 1, here, paths);
  }
}

bool Walk::opens(Fl_Widget* widget) const {
  return openers_.count(widget) ||
         (dynamic_cast<Fl_Button*>(widget) && openerLabels_.count(shownText(widget->label())));
}

// Every box, chooser or dialog that holds the program in a loop of its own (a modal
// window) is walked as it comes up and then closed through its close box.
struct ModalWatch {
  Walk& walk;
  std::set<Fl_Window*> open;  // being walked

  static void look(void* data) {
    Fl::repeat_timeout(0.05, look, data);  // first: a walk waits for events too
    auto* watch = static_cast<ModalWatch*>(data);
    Fl_Window* modal = Fl::modal();
    if (!modal || !modal->shown() || !modal->visible() || watch->open.count(modal)) return;
    watch->open.insert(modal);
    watch->walk.explore(modal);
    sendCloseRequest(modal);
    if (!waitUntil([modal] { return !modal->shown(); }, 30)) modal->hide();
    watch->open.erase(modal);
  }
};

// The chooser answers with `paths` while it lives, then the toolkit's dialog is back.
class ChooserAnswers {
 public:
  explicit ChooserAnswers(const std::vector<std::string>& paths) {
    orx::FileChooser::instance()->setDialog(std::make_unique<PickImages>(paths));
  }
  ~ChooserAnswers() { orx::FileChooser::instance()->setDialog(nullptr); }
};

// A step of the walk through the program has ended: what it set off is done, and every box
// it opened has been walked and closed.
void finish() {
  calm();
  waitUntil([] { return Fl::modal() == nullptr; }, 300);
  calm();
}

void pickMenuEntry(orx::MainMenuEntry entry) {
  application->windows->menuBar->picked(&orx::mainMenu[entry]);
  finish();
}

void openImages(const std::vector<std::string>& paths) {
  ChooserAnswers answers(paths);
  pickMenuEntry(orx::menuOpen);
}

}  // namespace

std::string shownText(const char* label) {
  if (!label) return "";
  std::string text = label;
  // A symbol ("@>", "@-2square") stands for itself where it begins or ends the label.
  if (text.size() > 1 && text[0] == '@' && text[1] != '@') {
    const std::size_t blank = text.find(' ');
    text = blank == std::string::npos ? "" : text.substr(blank + 1);
  }
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      // "&&" is one '&'; a single '&' underlines the character after it.
      if (i + 1 < text.size() && text[i + 1] == '&') {
        shown += '&';
        ++i;
      }
      continue;
    }
    if (text[i] == '@' && i + 1 < text.size() && text[i + 1] == '@') ++i;
    if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t') {
      if (!shown.empty() && shown.back() != ' ') shown += ' ';
    } else {
      shown += text[i];
    }
  }
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

std::string ProgramLabels::text() const {
  std::string lines;
  for (const std::string& l : labels) lines += "label " + l + "\n";
  for (const std::string& p : menuPaths) lines += "path " + p + "\n";
  return lines;
}

ProgramLabels ProgramLabels::fromText(const std::string& text) {
  ProgramLabels read;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("label ", 0) == 0) read.labels.insert(line.substr(6));
    else if (line.rfind("path ", 0) == 0) read.menuPaths.insert(line.substr(5));
  }
  return read;
}

void LanguageProcess::SetUp() {
  ParameterApp::SetUp();
  openDisplay();  // the fixture's end waits for the display's events
}

std::string LanguageProcess::runIn(const std::string& language) {
  const std::string file = home + "/result." + language;
  ScopedEnvironment chosen("LANGUAGE", language.c_str());
  ScopedEnvironment order(variable_, file.c_str());
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const ChildRun run =
      runChild({std::filesystem::read_symlink("/proc/self/exe"),
                std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
  EXPECT_EQ(run.status, 0) << run.output;
  return readFile(file);
}

const char* LanguageProcess::resultFile() const { return std::getenv(variable_); }

std::vector<std::string> LanguageProcess::startInLanguage() {
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  bindtextdomain(orx::textDomain, ORX_LOCALE_DIR);
  bind_textdomain_codeset(orx::textDomain, "UTF-8");
  textdomain(orx::textDomain);
  orx::setDialogs(nullptr);
  start(true);
  std::vector<std::string> images;
  for (const char* name : {"DSC08201.JPG", "DSC08202.JPG", "DSC08203.JPG"})
    images.push_back(testData(std::string("bracketed-night-aeb-tiny/") + name));
  return images;
}

ProgramLabels gatherProgramLabels(const std::vector<std::string>& images, const std::string& home) {
  ProgramLabels found;
  LabelCollector collector(found);
  walkProgram(images, home, [&](Fl_Widget* root) { collector.collect(root, true); });
  return found;
}

void walkProgram(const std::vector<std::string>& images, const std::string& home,
                 const std::function<void(Fl_Widget* root)>& look) {
  OrxMainWindow& w = *application->windows;
  OrxProjectManager& manager = *w.projectManager;
  OrxPreferencesWindow& preferences = *application->parameters->preferencesWindow;
  Walk walk(look, {shownText(_("Browse..."))},
            {w.compressor->compressor->loadStateButton, w.compressor->compressor->saveStateButton,
             preferences.addButton});
  ModalWatch watch{walk, {}};
  Fl::add_timeout(0.05, ModalWatch::look, &watch);

  // The project manager with projects made by its own buttons, and a template; its settings
  // window; the questions of its buttons, with the rows selected.
  {
    ChooserAnswers answers(images);
    click(manager.oneButton);
    finish();
    click(manager.manyButton);
    finish();
  }
  pickMenuEntry(orx::menuProjectsSelectAll);
  pickMenuEntry(orx::menuCreateTemplate);
  walk.explore(w.mainWindow);
  click(manager.settingsButton);
  finish();
  // The Preferences, whose parameter sets can be added and removed only here.
  pickMenuEntry(orx::menuPreferences);
  pickMenuEntry(orx::menuProjectsSelectAll);
  for (Orx_Button* b : {manager.deleteButton, manager.prepareButton, manager.renderButton}) {
    click(b);
    finish();
  }
  // Render's question about the files it would replace, once files of the projects' names
  // are there, in whatever format the projects' sets write.
  {
    orx::ProjectTab& tab = manager.projectsBrowser->tab();
    const std::vector<OrxProject*> rows = manager.projectsBrowser->rows();
    for (OrxProject* row : rows)
      for (const auto& format : orx::outputFormats)
        writeFile(OrxBatchRunner::renderPath(tab, row->name(), format.second.extension), "");
    manager.batches().render(tab, rows, false);
    finish();
  }

  // The editor with the images, each module in turn; the save panel has a target, so that
  // its button asks for none.
  std::vector<std::string> arguments{"orxgui"};
  arguments.insert(arguments.end(), images.begin(), images.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  application->openRoad->openCommandLineImages(int(argv.size()), argv.data());
  finish();
  w.savePanel->saveImageAsOutput->value((home + "/saved.tif").c_str());
  for (Orx_Light_Button* module :
       {w.alignmentButton, w.hdriCreationButton, w.toneMappingButton, w.saveButton}) {
    click(module);
    finish();
    walk.explore(w.mainWindow);
  }
  // The program to open the saved picture with is chosen once the box is ticked.
  click(w.savePanel->openWithCheck);
  finish();
  walk.explore(w.mainWindow);
  click(w.savePanel->openWithCheck);
  finish();
  // The profiling row, with images of its own, and its Profile window.
  click(w.toolbarRowToggle);
  finish();
  openImages(images);
  walk.explore(w.mainWindow);
  walk.explore(orx::trcWindowInstance());
  click(w.saveProfileButton);
  finish();
  click(w.toolbarRowToggle);
  finish();
  pickMenuEntry(orx::menuCloseActive);

  // The windows beside the main window; the Navigator also with its Preview.
  if (!w.navigator->shown()) pickMenuEntry(orx::menuNavigator);
  waitUntil([&] { return w.navigator->visible_r() != 0; });
  walk.explore(w.navigator);
  click(w.navigator->zoomButton);
  finish();
  walk.explore(w.navigator);
  click(w.navigator->preview->zoomButton);
  finish();
  for (Fl_Widget* window :
       {static_cast<Fl_Widget*>(w.toolsWindow), static_cast<Fl_Widget*>(w.exifInfoWindow),
        static_cast<Fl_Widget*>(w.aboutWindow),
        static_cast<Fl_Widget*>(application->saveRoad->overwriteDialog)})
    walk.explore(window);

  // A file that is no image, its alert; the toolkit's own chooser of the Open entry.
  const std::string notAnImage = home + "/not an image.jpg";
  writeFile(notAnImage, "text");
  openImages({notAnImage});
  pickMenuEntry(orx::menuOpen);

  // The repair of moved image folders, for an image whose folder is gone.
  manager.projectsBrowser->tab().imagesTable.push_back(
      orx::json::Pair{home + "/gone/folder/a.jpg", orx::json::Object{{"count", 1}}});
  manager.validateImagePaths();
  finish();

  Fl::remove_timeout(ModalWatch::look, &watch);
}

}  // namespace orxtest
