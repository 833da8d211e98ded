#include "toolkit/FileChooser.h"

#include "base/i18n.h"
#include "toolkit/Dialogs.h"

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>

namespace {

constexpr int chooserOptions = Fl_Native_File_Chooser::SAVEAS_CONFIRM |
                               Fl_Native_File_Chooser::NEW_FOLDER |
                               Fl_Native_File_Chooser::PREVIEW;

class NativeDialog : public orx::FileChooserDialog {
public:
  orx::FileChooserAnswer show(const orx::FileChooserRequest& r) override {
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

private:
  Fl_Native_File_Chooser native{Fl_Native_File_Chooser::BROWSE_FILE};
};

bool isFolderDialog(int type) {
  return type == Fl_Native_File_Chooser::BROWSE_DIRECTORY ||
         type == Fl_Native_File_Chooser::BROWSE_MULTI_DIRECTORY ||
         type == Fl_Native_File_Chooser::BROWSE_SAVE_DIRECTORY;
}

}  // namespace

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
  request.filter = filter ? filter : "";
  request.filterIndex = filterIndex;
  request.presetFile = presetFile ? presetFile : "";
  request.options = chooserOptions;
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
