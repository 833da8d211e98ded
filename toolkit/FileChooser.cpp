#include "toolkit/FileChooser.h"

#include "base/i18n.h"
#include "toolkit/Dialogs.h"

#include "base/paths.h"
#include "toolkit/LabelFitting.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_File_Browser.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int chooserOptions = Fl_Native_File_Chooser::SAVEAS_CONFIRM |
                               Fl_Native_File_Chooser::NEW_FOLDER |
                               Fl_Native_File_Chooser::PREVIEW;

bool isFolderDialog(int type);

// One line of a filter text: what the "Show" choice reads and the pattern it lists.
struct FilterEntry {
  std::string label;
  std::string pattern;
};

// "description\tpattern" lines; a line without a tab is its own pattern. Every file is
// offered last unless a line already offers it.
std::vector<FilterEntry> filterEntries(const std::string& filter) {
  std::vector<FilterEntry> entries;
  bool everyFile = false;
  for (std::size_t start = 0; start < filter.size();) {
    std::size_t end = filter.find('\n', start);
    if (end == std::string::npos) end = filter.size();
    const std::string line = filter.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::size_t tab = line.find('\t');
    FilterEntry e{line.substr(0, tab), tab == std::string::npos ? line : line.substr(tab + 1)};
    if (e.pattern == "*") {
      everyFile = true;
      if (tab == std::string::npos) e.label = Fl_File_Chooser::all_files_label;
    }
    entries.push_back(e);
  }
  if (!everyFile) entries.push_back({Fl_File_Chooser::all_files_label, "*"});
  return entries;
}

template <class T>
T* findWidget(Fl_Group* group) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    if (T* found = dynamic_cast<T*>(child)) return found;
    if (Fl_Group* inner = child->as_group())
      if (T* found = findWidget<T>(inner)) return found;
  }
  return nullptr;
}

// The button of `group`'s subtree whose label is `label` (the same text, not a copy).
Fl_Button* buttonLabelled(Fl_Group* group, const char* label) {
  for (int i = 0; i < group->children(); ++i) {
    Fl_Widget* child = group->child(i);
    if (auto* button = dynamic_cast<Fl_Button*>(child))
      if (button->label() == label) return button;
    if (Fl_Group* inner = child->as_group())
      if (Fl_Button* found = buttonLabelled(inner, label)) return found;
  }
  return nullptr;
}

int labelWidth(const Fl_Widget* w) {
  int lw = 0, lh = 0;
  w->measure_label(lw, lh);
  return lw;
}

// The toolkit lays its dialog out for its English words; longer translations ran past their
// widgets. The "Show" choice makes room on its left for its label, keeping its right edge;
// the two switches under the list grow to their labels, the second moving along; the OK and
// Cancel buttons grow to theirs, keeping the row's right edge.
void fitToLabels(Fl_Choice* show, Fl_Check_Button* preview, Fl_Check_Button* hidden,
                 Fl_Return_Button* ok, Fl_Button* cancel) {
  constexpr int margin = 10, labelGap = 3, padding = 4;
  fl_open_display();
  const int right = show->x() + show->w();
  const int showX = std::max(show->x(), margin + labelWidth(show) + labelGap);
  show->resize(showX, show->y(), right - showX, show->h());
  for (Fl_Check_Button* check : {preview, hidden}) {
    const int laidOut = check->w();  // never narrower than the toolkit made it
    orx::fitLabelWidth(check);
    if (check->w() < laidOut) check->size(laidOut, check->h());
  }
  hidden->position(std::max(hidden->x(), preview->x() + preview->w() + margin), hidden->y());
  if (cancel) {
    const int gap = cancel->x() - (ok->x() + ok->w());
    orx::widenToLabel(cancel, /*keepRight=*/true);
    // A return button draws its arrow, as wide as the button is high, beside the label.
    const int okW = std::max(ok->w(), labelWidth(ok) + ok->h() + 2 * padding);
    ok->resize(cancel->x() - gap - okW, ok->y(), okW, ok->h());
  }
}

void resetSizes(Fl_Group* group) {
  group->init_sizes();
  for (int i = 0; i < group->children(); ++i)
    if (Fl_Group* inner = group->child(i)->as_group()) resetSizes(inner);
}

// The "Show" choice cut the descriptions of longer filters (in some languages even the
// first). The dialog grows wider, up to the screen's work area, until the choice shows each
// filter whole: the layout gives the choice all the width the dialog gains. The positions
// fitToLabels set become the ones the layout keeps.
void fitToItems(Fl_Window* window, Fl_Choice* show) {
  const int growth = orx::choiceWidthForItems(show) - show->w();
  if (growth <= 0) return;
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  const int width = std::min(window->w() + growth, w);
  if (width <= window->w()) return;
  resetSizes(window);
  window->size(width, window->h());
}

std::string withoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The toolkit's own dialog, the same on every start and every desktop, with two of its
// parts taken over. Its "Show" choice took the text between the first '(' and the last ')'
// of a line as the pattern, so a description that lists its extensions hid every file; it
// now shows the descriptions and lists by the patterns after the tabs. Its name field
// rewrote the text at every key (completion, folder changes, the folder put in front of a
// relative name), which mangled typed and pasted paths; it now keeps what the user typed,
// and Enter on a folder opens that folder.
class ToolkitDialog : public orx::FileChooserDialog {
public:
  orx::FileChooserAnswer show(const orx::FileChooserRequest& r) override {
    Fl_Group* building = Fl_Group::current();
    Fl_File_Chooser chooser(r.directory.c_str(), "*", chooserType(r), r.title.c_str());
    Fl_Group::current(building);
    Fl_Window* window = chooser.newButton->window();
    show_ = findWidget<Fl_Choice>(window);
    list_ = findWidget<Fl_File_Browser>(window);
    name_ = findWidget<Fl_File_Input>(window);
    ok_ = findWidget<Fl_Return_Button>(window);
    chooser_ = &chooser;
    folders_ = isFolderDialog(r.type);
    if (r.type == Fl_Native_File_Chooser::BROWSE_SAVE_FILE)
      chooser.ok_label(Fl_File_Chooser::save_label);
    fitToLabels(show_, chooser.previewButton, chooser.showHiddenButton, ok_,
                buttonLabelled(window, fl_cancel));

    entries_ = filterEntries(r.filter);
    show_->clear();
    // Added under a name of their own, since an item of the same name would be replaced,
    // then given their texts as they are: add() reads '/', '&' and '_' as menu syntax.
    for (std::size_t i = 0; i < entries_.size(); ++i)
      show_->replace(show_->add(("entry " + std::to_string(i)).c_str()), entries_[i].label.c_str());
    show_->value(r.filterIndex >= 0 && r.filterIndex < int(entries_.size()) ? r.filterIndex : 0);
    fitToItems(window, show_);
    show_->callback(onFilterPicked, this);
    list_->filter(entries_[show_->value()].pattern.c_str());
    name_->callback(onNameChanged, this);
    name_->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);

    chooser.directory(r.directory.c_str());
    if (!r.presetFile.empty()) chooser.value((directory() + "/" + r.presetFile).c_str());
    chooser.preview((r.options & Fl_Native_File_Chooser::PREVIEW) ? 1 : 0);
    // As the chooser's own show(), but the name field takes the focus as soon as the window
    // is up. show() gave it only after listing the folder, and the listing dispatches events
    // when it previews the preset file: keys typed at the shown dialog meanwhile went to the
    // window and were lost, and when one of them closed the dialog that late focus mapped it
    // again, left waiting with nobody to answer.
    window->hotspot(list_);
    window->show();
    name_->take_focus();
    Fl::flush();
    window->cursor(FL_CURSOR_WAIT);
    chooser.rescan_keep_filename();
    window->cursor(FL_CURSOR_DEFAULT);
    while (chooser.shown()) Fl::wait();

    orx::FileChooserAnswer a;
    a.filterIndex = show_->value();
    for (int i = 1; i <= chooser.count(); ++i)
      if (const char* chosen = chooser.value(i)) a.paths.push_back(resolved(chosen));
    a.result = a.paths.empty() ? orx::FileChoice::cancelled : orx::FileChoice::chosen;
    chooser_ = nullptr;
    return a;
  }

private:
  static int chooserType(const orx::FileChooserRequest& r) {
    int type = Fl_File_Chooser::SINGLE;
    if (r.type == Fl_Native_File_Chooser::BROWSE_MULTI_FILE ||
        r.type == Fl_Native_File_Chooser::BROWSE_MULTI_DIRECTORY)
      type |= Fl_File_Chooser::MULTI;
    if (isFolderDialog(r.type)) type |= Fl_File_Chooser::DIRECTORY;
    if (r.type == Fl_Native_File_Chooser::BROWSE_SAVE_FILE ||
        r.type == Fl_Native_File_Chooser::BROWSE_SAVE_DIRECTORY ||
        (r.options & Fl_Native_File_Chooser::NEW_FOLDER))
      type |= Fl_File_Chooser::CREATE;
    return type;
  }

  std::string directory() const {
    const char* d = chooser_->directory();
    return withoutTrailingSlash(d && *d ? d : "/");
  }

  // A typed name is taken in the folder shown; "~/" is the home folder.
  std::string resolved(const std::string& typed) const {
    std::string path = typed;
    const char* home = std::getenv("HOME");
    if (home && *home && (path == "~" || path.compare(0, 2, "~/") == 0))
      path = home + path.substr(1);
    else if (!path.empty() && path[0] != '/')
      path = directory() + "/" + path;
    return folders_ ? withoutTrailingSlash(path) : path;
  }

  static void onFilterPicked(Fl_Widget*, void* data) {
    ToolkitDialog& d = *static_cast<ToolkitDialog*>(data);
    d.list_->filter(d.entries_[d.show_->value()].pattern.c_str());
    d.chooser_->rescan_keep_filename();
  }

  // Keys only change the text. Enter takes it: a folder other than the one shown opens,
  // anything else is the choice. A click on a folder of the path bar above the field
  // opens that folder.
  static void onNameChanged(Fl_Widget*, void* data) {
    ToolkitDialog& d = *static_cast<ToolkitDialog*>(data);
    const bool enter = Fl::event() == FL_KEYBOARD &&
                       (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
    // A name the user changed is the choice: the chooser of several files answers with the
    // entries selected in the list before the field's text, so an entry clicked before,
    // such as "../", came back in place of a path typed after it. Enter alone changes
    // nothing and leaves the entries picked.
    if (!enter) d.list_->deselect();
    const std::string typed = d.name_->value();
    if (typed.empty()) {
      if (!d.folders_) d.ok_->deactivate();
      return;
    }
    d.ok_->activate();
    const bool pathBar = Fl::event() == FL_PUSH || Fl::event() == FL_RELEASE;
    if (!enter && !pathBar) return;
    const std::string path = d.resolved(typed);
    if (orx::isDirectory(path) && withoutTrailingSlash(path) != d.directory()) {
      d.chooser_->directory(path.c_str());
      return;
    }
    if (enter && (d.folders_ || !orx::isDirectory(path))) d.ok_->do_callback();
  }

  Fl_File_Chooser* chooser_ = nullptr;
  Fl_Choice* show_ = nullptr;
  Fl_File_Browser* list_ = nullptr;
  Fl_File_Input* name_ = nullptr;
  Fl_Return_Button* ok_ = nullptr;
  std::vector<FilterEntry> entries_;
  bool folders_ = false;
};

bool isFolderDialog(int type) {
  return type == Fl_Native_File_Chooser::BROWSE_DIRECTORY ||
         type == Fl_Native_File_Chooser::BROWSE_MULTI_DIRECTORY ||
         type == Fl_Native_File_Chooser::BROWSE_SAVE_DIRECTORY;
}

// Characters across the screen's work area in the dialogs' font, which averages well under
// 8 pixels a character.
std::size_t screenCharacters() {
  int x, y, w, h;
  Fl::screen_work_area(x, y, w, h);
  return std::size_t(std::max(w, 640)) / 8;
}

// Characters of a filter description that fit the screen, half the width being left for
// the rest of the dialog.
std::size_t descriptionCharacters() { return screenCharacters() / 2; }

std::string fitDescription(const std::string& description, std::size_t maxCharacters) {
  if (description.size() <= maxCharacters) return description;
  const std::string ending = "...)";
  const std::size_t open = description.find('(');
  // Room for the patterns kept, their closing ';' and the ending.
  const std::size_t room = maxCharacters > ending.size() + 1 ? maxCharacters - ending.size() - 1 : 0;
  const std::size_t cut = open == std::string::npos ? std::string::npos
                                                    : description.rfind(';', room);
  if (cut == std::string::npos || cut <= open) return description.substr(0, maxCharacters);
  return description.substr(0, cut + 1) + ending;
}

}  // namespace

std::string orx::fitFilterDescriptions(const std::string& filter, std::size_t maxCharacters) {
  std::string fitted;
  for (std::size_t start = 0; start < filter.size();) {
    std::size_t end = filter.find('\n', start);
    if (end == std::string::npos) end = filter.size();
    const std::string line = filter.substr(start, end - start);
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) fitted += line;
    else fitted += fitDescription(line.substr(0, tab), maxCharacters) + line.substr(tab);
    if (end < filter.size()) fitted += '\n';
    start = end + 1;
  }
  return fitted;
}

void orx::translateToolkitLabels() {
  Fl_File_Chooser::add_favorites_label = _("Add to Favorites");
  Fl_File_Chooser::all_files_label = _("All Files (*)");
  Fl_File_Chooser::custom_filter_label = _("Custom Filter");
  Fl_File_Chooser::existing_file_label = _("Please choose an existing file!");
  Fl_File_Chooser::favorites_label = _("Favorites");
  Fl_File_Chooser::filename_label = _("Filename:");
  Fl_File_Chooser::filesystems_label = _("File Systems");
  Fl_File_Chooser::hidden_label = _("Show hidden files");
  Fl_File_Chooser::manage_favorites_label = _("Manage Favorites");
  Fl_File_Chooser::new_directory_label = _("New Directory?");
  Fl_File_Chooser::new_directory_tooltip = _("Create a new directory.");
  Fl_File_Chooser::preview_label = _("Preview");
  Fl_File_Chooser::save_label = _("Save");
  Fl_File_Chooser::show_label = _("Show:");
  fl_ok = _("OK");
  fl_cancel = _("Cancel");
  fl_close = _("Close");
  fl_yes = _("Yes");
  fl_no = _("No");
}

orx::FileChooser::FileChooser() : JoinedVisibilityWindow(160, 45), dialog(new ToolkitDialog) {
  end();
}

orx::FileChooser* orx::FileChooser::instance() {
  static FileChooser* chooser = [] {
    Fl_Group* building = Fl_Group::current();  // the chooser must not end a group being built
    FileChooser* c = new FileChooser;
    Fl_Group::current(building);
    int x, y, w, h;
    Fl::screen_work_area(x, y, w, h);
    c->position((w - 160) / 2, (h - 45) / 3);
    c->hide();
    return c;
  }();
  return chooser;
}

const char* orx::FileChooser::run(const char* title, const char* filter, int filterIndex,
                                  int type, const char* directory, const char* presetFile) {
  FileChooserRequest request;
  request.directory = directory && *directory ? directory : ".";
  if (!orx::isDirectory(request.directory))
    request.directory = orx::nearestExistingFolder(request.directory);
  request.title = title ? title : "";
  request.type = type;
  request.filter = fitFilterDescriptions(filter ? filter : "", descriptionCharacters());
  request.filterIndex = filterIndex;
  request.presetFile = presetFile ? presetFile : "";
  // The program asks before a file is replaced (with its own "don't ask again"), so a save
  // dialog must not ask as well.
  request.options = type == Fl_Native_File_Chooser::BROWSE_SAVE_FILE
                        ? chooserOptions & ~Fl_Native_File_Chooser::SAVEAS_CONFIRM
                        : chooserOptions;
  answer = dialog->show(request);
  if (answer.result == FileChoice::failed) {
    // The dialog failing loses nothing: say so and report "nothing chosen".
    const std::string error = answer.error.empty() ? "No error" : answer.error;
    answer = FileChooserAnswer();
    orx::alert(std::string(_("Ow! Something has gone wrong. The system error message:\n")) + error);
    return nullptr;
  }
  if (!isFolderDialog(type)) Fl::wait(0);
  if (answer.result != FileChoice::chosen || answer.paths.empty()) {
    answer.paths.clear();
    return nullptr;
  }
  return answer.paths.front().c_str();
}

int orx::FileChooser::count() const { return int(answer.paths.size()); }

const char* orx::FileChooser::filename(int i) const {
  return i >= 0 && i < count() ? answer.paths[i].c_str() : nullptr;
}

int orx::FileChooser::filter_value() const { return answer.filterIndex; }

void orx::FileChooser::setDialog(std::unique_ptr<FileChooserDialog> d) {
  dialog = d ? std::move(d) : std::make_unique<ToolkitDialog>();
}
