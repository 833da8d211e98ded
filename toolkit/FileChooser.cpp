#include "toolkit/FileChooser.h"

#include "base/i18n.h"
#include "toolkit/Dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>

#include <algorithm>
#include <string>

namespace {

constexpr int chooserOptions = Fl_Native_File_Chooser::SAVEAS_CONFIRM |
                               Fl_Native_File_Chooser::NEW_FOLDER |
                               Fl_Native_File_Chooser::PREVIEW;

std::size_t screenCharacters();
std::size_t longestFilterLine(const std::string& filter);

class NativeDialog : public orx::FileChooserDialog {
public:
  orx::FileChooserAnswer show(const orx::FileChooserRequest& r) override {
    // The system's dialog shows each filter as its description followed by its pattern and
    // grows to the longest; the toolkit's own dialog keeps its size, so it takes over when
    // a filter would push the system's past the screen.
    const bool systemDialog = Fl::option(Fl::OPTION_FNFC_USES_GTK);
    if (longestFilterLine(r.filter) > screenCharacters())
      Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
    Fl_Native_File_Chooser native(Fl_Native_File_Chooser::BROWSE_FILE);
    Fl::option(Fl::OPTION_FNFC_USES_GTK, systemDialog);
    native.directory(r.directory.c_str());
    native.title(r.title.c_str());
    native.type(r.type);
    native.filter(r.filter.c_str());
    native.filter_value(r.filterIndex);
    native.preset_file(r.presetFile.empty() ? nullptr : r.presetFile.c_str());
    native.options(r.options);
    orx::FileChooserAnswer a;
    a.result = native.show();
    if (a.result == 0)
      for (int i = 0; i < native.count(); ++i) a.paths.push_back(native.filename(i));
    a.filterIndex = native.filter_value();
    if (a.result == -1 && native.errmsg()) a.error = native.errmsg();
    return a;
  }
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
// the dialog's frame, panes and the pattern shown after it.
std::size_t descriptionCharacters() { return screenCharacters() / 2; }

// The longest filter line as the system's dialog shows it: description and pattern.
std::size_t longestFilterLine(const std::string& filter) {
  std::size_t longest = 0;
  for (std::size_t start = 0; start < filter.size();) {
    std::size_t end = filter.find('\n', start);
    if (end == std::string::npos) end = filter.size();
    longest = std::max(longest, end - start + 2);  // the pattern in parentheses
    start = end + 1;
  }
  return longest;
}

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

orx::FileChooser::FileChooser() : JoinedVisibilityWindow(160, 45), dialog(new NativeDialog) {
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
  if (answer.result == -1) {
    // The dialog failing loses nothing: say so and report "nothing chosen".
    const std::string error = answer.error.empty() ? "No error" : answer.error;
    answer = FileChooserAnswer();
    orx::alert(std::string(_("Ow! Something has gone wrong. The system error message:\n")) + error);
    return nullptr;
  }
  if (!isFolderDialog(type)) Fl::wait(0);
  if (answer.result != 0 || answer.paths.empty()) {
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
  dialog = d ? std::move(d) : std::make_unique<NativeDialog>();
}
