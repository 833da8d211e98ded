// Every file and folder choice of the program goes through one chooser object, held by a
// hidden joined window, so that each dialog starts from the same place and reports errors the
// same way. The dialog itself is always the toolkit's own chooser, never a desktop one, so
// that it looks and behaves the same on every start; tests replace it by scripted answers
// through FileChooserDialog.
#pragma once
#include "toolkit/JoinedVisibilityWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace orx {

// What a dialog is asked to show. `type` and `options` are Fl_Native_File_Chooser's values.
struct FileChooserRequest {
  std::string title;
  // Lines of "description\tpattern": the dialog shows the description and lists the files
  // the toolkit's glob pattern matches, ignoring case ("*.{jpg,jpeg}"). A line without a
  // tab is its own pattern; every file is offered after the lines unless one offers it.
  std::string filter;
  int filterIndex = 0;
  int type = 0;            // 0 open a file, 1 choose a folder, 2 open several files, 4 save
  std::string directory;   // never empty: "." when the caller gave none
  std::string presetFile;
  int options = 0;
};

// How a file dialog ended; a failed one has the system's message in `error`.
enum class FileChoice { chosen, cancelled, failed };

// What the user answered.
struct FileChooserAnswer {
  FileChoice result = FileChoice::cancelled;
  std::vector<std::string> paths;
  int filterIndex = 0;  // the filter the user left selected
  std::string error;
};

class FileChooserDialog {
public:
  virtual ~FileChooserDialog() = default;
  virtual FileChooserAnswer show(const FileChooserRequest& request) = 0;
};

// The filter text with every description longer than `maxCharacters` cut after its last
// whole pattern that fits and closed by "...)" (or cut plainly when it lists none); the
// patterns after the tabs stay whole. The list of descriptions grows to its longest, so a
// list of some forty raw extensions made it wider than the screen.
std::string fitFilterDescriptions(const std::string& filter, std::size_t maxCharacters);

// Gives the toolkit's chooser and message boxes the catalogue's words for their own labels
// and buttons ("Show:", "Filename:", "OK", "Cancel", ...). Once at start-up, after the
// locale is set: the toolkit reads them as it builds each dialog.
void translateToolkitLabels();

class FileChooser : public JoinedVisibilityWindow {
public:
  // The one chooser, created on the first call, centred near the top of the work area and
  // never shown. A window may take it as a child while that window is shown, so that a
  // dialog opened then belongs to it.
  static FileChooser* instance();

  // Shows the dialog and waits for the user. Returns the first chosen path (absolute: a
  // typed relative name is taken in the folder the dialog shows), or null when the
  // user cancelled or the dialog failed (an alert then shows the system's message); the
  // choice stays readable through count, filename and filter_value until the next run.
  // `directory` null or empty starts in the current directory "."; one that does not exist
  // starts in the nearest folder that does (orx::nearestExistingFolder). After a file dialog
  // (not a folder dialog) one wait for events dispatches what arrived meanwhile.
  const char* run(const char* title, const char* filter, int filterIndex, int type,
                  const char* directory, const char* presetFile);

  int count() const;                      // chosen paths of the last run; 0 when none
  const char* filename(int i = 0) const;  // the i-th chosen path, null outside 0..count-1
  int filter_value() const;               // the filter the user picked last

  // Replaces the toolkit's dialog (tests); null restores it.
  void setDialog(std::unique_ptr<FileChooserDialog> dialog);

private:
  FileChooser();

  std::unique_ptr<FileChooserDialog> dialog;
  FileChooserAnswer answer;
};

}  // namespace orx
