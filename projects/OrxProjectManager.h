// The project manager. Built so far: the images of the editor opened outside any project
// (loading, metadata, size check) and the lookups they need; the tabs, rows and project
// files are still stand-ins.
#pragma once
#include "toolkit/Orx_Group.h"
#include <sigc++/signal.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "image/model/Image.h"

class Orx_Menu_Button;
struct Fl_Menu_Item;
class Fl_Preferences;

class OrxProjectManager : public Orx_Group {
 public:
  OrxProjectManager(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_selection;
  sigc::signal<void> signal_no_selection;

  Orx_Menu_Button* contextMenu;  // right mouse button, 0, 105, 400 x 480

  void loadImagesFiles();
  void validateImagePaths();
  int loadProjectsFiles();  // 1 when the templates file lacks its version key
  void loadSettings(Fl_Preferences& root);
  void saveSettings();

  void setModified(bool modified) { modified_ = modified; }
  bool modified() const { return modified_; }

  void createOneProject();
  void createManyProjects();
  void prepareMarked();
  void renderMarked();
  void selectAll();
  void deselectAll();
  void deleteSelected();
  void duplicateSelected();
  void createTemplateFromSelected();
  void copyTemplateSettings(const Fl_Menu_Item* picked);
  void fillTemplateMenu();
  void showTab(int tab);

  // The folder of the current tab, where the per-image cache files lie; created when missing.
  std::string tabDirectory();
  // The current tab's images table: image path to its record ("count", "prepared",
  // "thumbnail", "metadata"); bare file names lie in tabDirectory().
  orx::json::Object& imagesTable() { return imagesTable_; }
  // The current tab's projects table: project name to project object.
  orx::json::Object& projectsTable() { return projectsTable_; }
  // The name of the project open in the editor; empty when none is.
  const std::string& activeProjectName() const { return activeProjectName_; }

  // The name a project of `paths` gets: the first and last file names of the sorted list,
  // without extensions, joined by "---" (the first alone for one path).
  static std::string projectNameFromImages(std::vector<std::string> paths);
  // `name` when the current tab has no project of that name, else name_1, name_2, ...
  std::string makeUniqueName(const std::string& name);

  // Opens paths[i] into images[i] (the caller sizes `images`), showing the progress; every
  // image takes the orientation of the first. An image that cannot be opened or differs in
  // size from the first is reported in an alert and ends the loop with false.
  bool openImageList(const std::vector<std::string>& paths, std::vector<orx::Image>& images);
  // Opens each path, from its prepared file where the images table names one, appending to
  // `images`; false at the first file that cannot be opened (already reported).
  bool loadEditorImages(const std::vector<std::string>& paths, std::vector<orx::Image>& images);
  // loadEditorImages for each path, then the full metadata batch into the tab's folder,
  // parsed into each image, which then joins `editorImages` (once); images of another size
  // than the list's first are dropped afterwards (orx::checkImageDimensions). A file that
  // cannot be opened is reported and left out, so one bad frame does not lose the others;
  // false, adding nothing, when no file could be opened.
  bool loadImagesWithMetadata(const std::vector<std::string>& paths,
                              std::vector<orx::Image>& editorImages);
  // The full metadata batch for `paths` into the current tab's folder.
  void runMetadataBatch(const std::vector<std::string>& paths);
  // Deletes the metadata file of an image that the current tab's images table does not hold.
  void removeMetadataFile(const std::string& path);

  // The capture time of a metadata file, or "0000:00:00 00:00:00".
  static std::string readCaptureTime(const std::string& path);
  // An ordering value of a capture time in seconds: years of 365 days, months of 30 days;
  // numbers missing from the text count as 0.
  static int64_t dateTimeSeconds(const std::string& text);

 private:
  bool modified_ = false;
  std::string tabDirectory_;
  std::string activeProjectName_;
  orx::json::Object imagesTable_;
  orx::json::Object projectsTable_;
};

namespace orx {
// Keeps the images of the first image's size and drops every other one, with one alert per
// dropped image that names its file and both sizes: the images held already are kept when a
// new one does not fit them.
void checkImageDimensions(std::vector<Image>& images);
}  // namespace orx
