// The project manager: the panel with its toolbar, the two tabs' lists of project rows and
// their header, the settings window, the tables and their files, the images registry, the
// recovery of moved image folders, the project document (storing the editor's state into a
// project and opening it again) and the images of the editor. GUI thread only.
#pragma once
#include "toolkit/Orx_Group.h"
#include <sigc++/connection.h>
#include <sigc++/signal.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "image/loaders/imageSets.h"
#include "image/model/Image.h"
#include "projects/projectDocument.h"

class OrxCollapseButton;
class OrxOrderButton;
class OrxProject;
class OrxProjectBrowser;
class OrxProjectEditor;
struct OrxTableFileState;

class Fl_Spinner;
class JoinedVisibilityWindow;
class Orx_Button;
class Orx_Check_Button;
class Orx_Group;
class Orx_Menu_Button;
class Orx_Output;
class Orx_Round_Button;
class Orx_Tabs;
struct Fl_Menu_Item;
class Fl_Preferences;
class Fl_RGB_Image;

// A missing image folder and what the recovery found for it.
struct PathCorrection {
  std::string replacement;             // the new folder with a trailing '/'; empty: none
  std::map<std::string, bool> images;  // file name to whether it was found in the new place
};
// Missing folder (with its trailing '/') to its correction, in byte order.
using PathCorrections = std::map<std::string, PathCorrection>;

class OrxProjectManager : public Orx_Group {
 public:
  OrxProjectManager(int X, int Y, int W, int H, const char* L = nullptr);
  // Stores the settings and writes the four files.
  ~OrxProjectManager() override;

  sigc::signal<void> signal_selection;
  sigc::signal<void> signal_no_selection;
  // The manual is asked for at a chapter and an anchor.
  sigc::signal<void, const char*, const char*> signal_manual;

  // The toolbar: settings ("Projects"), One, Many, Prepare, Render, Delete.
  Orx_Button* settingsButton;
  Orx_Button* oneButton;
  Orx_Button* manyButton;
  Orx_Button* prepareButton;
  Orx_Button* renderButton;
  Orx_Button* deleteButton;  // active while a row of the current tab is selected
  Orx_Tabs* tabs;
  Orx_Group* projectsTab;
  Orx_Group* templatesTab;
  OrxCollapseButton* collapseAllButton;
  OrxOrderButton* nameOrder;
  OrxOrderButton* createdOrder;
  OrxOrderButton* modifiedOrder;
  Orx_Menu_Button* contextMenu;  // right mouse button over the lists

  // The settings window "Project Manager Settings" and its fields.
  JoinedVisibilityWindow* settingsWindow;
  Orx_Output* projectsDirectoryField;
  Orx_Output* templatesDirectoryField;
  Orx_Round_Button* timeGapButton;
  Fl_Spinner* timeGapField;  // seconds
  Orx_Round_Button* countButton;
  Fl_Spinner* countField;
  Orx_Check_Button* developRawCheck;
  Orx_Check_Button* alignCheck;
  Fl_Spinner* thumbnailsPerRowField;

  // The shell's menu entries that the panel keeps: "Create &Template from selected" and
  // "&Copy Template settings to selected", whose ten entries follow it.
  void setTemplateMenu(Fl_Menu_Item* createTemplate, Fl_Menu_Item* copyTemplate);
  // The node whose group "projects" holds the settings; set before loadSettings.
  void setPreferencesParent(Fl_Preferences* parent) { preferencesParent_ = parent; }

  // The two tabs' folders (UTF-8, '/' separators, no trailing '/'); until set, the
  // default folders are used when the files are first read.
  void setDirectories(const std::string& projects, const std::string& templates);

  // Tables and files. The files are read at start and written by saveAll, each beside the
  // old one and renamed over it. A file that is not JSON or has no version pair is set aside
  // unchanged under a free name (".orxprojects.damaged", "-2", ...) with an alert naming
  // both, and its tab starts empty; a file that can be neither read nor set aside is not
  // written during the run. A file of another int version is loaded and copied aside
  // (".orxprojects.v3") before its first overwrite.
  //
  // 0 read (or missing, empty, set aside); 1 no version pair; 2 another int version.
  int readImagesFile(const std::string& directory);
  void loadImagesFiles();
  // Without the rows, which the panel makes from the tables.
  int readProjectsFile(const std::string& fileName, OrxProjectBrowser& browser);
  int loadProjectsFiles();  // the templates file's result
  // At a start, once the rows are shown: the records of both tabs whose thumbnail or
  // metadata file is missing (never made, or lost to a crash) have them made again.
  void queueMissingImageFiles();
  // False when the write failed (already reported); a file that is not written this run
  // counts as written.
  bool writeImagesFile(const std::string& directory, OrxProjectBrowser& browser);
  // Takes the rows' five values into their project objects first.
  bool writeProjectsFile(const std::string& directory, const std::string& fileName,
                         OrxProjectBrowser& browser);
  // Both projects files and both images files of the tabs' folders. Also after every change
  // of a table, so that a crash loses no stored project.
  // False when a write failed (already reported).
  bool saveAll();
  // The target takes every member of the source but its own five bookkeeping values and
  // its "Images".
  static void copyProjectSettings(const orx::json::Object& source, orx::json::Object& target);

  // The images registry. Records are rewritten by removing them and appending them anew.
  void registerImages(OrxProjectBrowser& browser, const std::vector<std::string>& paths);
  // Runs the short metadata batch and appends a record of count 1 for each path.
  void registerNewImages(OrxProjectBrowser& browser, const orx::json::Array& paths);
  // One use less; at zero the record goes, and with it the cache files that its names give:
  // only bare names of 32 upper-case hex digits naming regular files of the tab's folder.
  void releaseImages(OrxProjectBrowser& browser, const std::vector<std::string>& paths);
  // The first pair of that name in the browser's projects table, or the table's end.
  orx::json::Object::iterator findProject(OrxProjectBrowser& browser, const std::string& name);
  // The named project's "Images" array, appended when missing; the project must exist.
  orx::json::Array& projectImages(OrxProjectBrowser& browser, const std::string& name);

  // Recovery of moved image folders: collects the folders of both images tables that are
  // missing, lets the user point at their new places (ValidateImagePathsDialog) and rewrites
  // both tables; the projects files read afterwards take the same corrections.
  void validateImagePaths();
  void collectMissingDirectories();
  // Rewrites the current tab's images table: corrected paths (a path that meets an existing
  // record merges into it, counts added), cache files renamed after the new path, cache
  // names reduced to valid bare names.
  void applyPathCorrections();
  PathCorrections pathCorrections;

  // The project document. The editor is the application object (tests give a fake).
  void setEditor(OrxProjectEditor* editor);
  // Replaces the named project's object in the current tab by the editor's state; images of
  // the project that the last load could not open are kept with their layers. Clears the
  // unsaved-changes flag and writes the files (saveAll).
  void storeProject(const std::string& name, const orx::ProjectRowValues& row);
  // Stores the project open in the editor under its name, its row values kept and its
  // modification date now; false when no project is open.
  bool storeActiveProject();
  // Opens the active project in the editor: 1 when open, 0 when none of its images could be
  // opened (the editor's parameter set is then restored).
  int loadProject();
  // Reads the group "projects" of `root` into the settings window, the header and
  // thumbnailEdge; out-of-range values are brought into range.
  void loadSettings(Fl_Preferences& root);
  // Hides the settings window, switches the tabs' folders when the fields name others
  // (after writing the old folders' files), writes the group and resizes the Projects
  // tab's thumbnails. False when the switch was refused (reported).
  bool saveSettings();
  void showSettings();
  void browseProjectsDirectory();
  void browseTemplatesDirectory();
  void loadDefaultSettings();
  void cancelSettings();

  // Whether the editor holds a change that its project would store: what a store would
  // write differs from what it would have written once the last open, load or store had
  // settled (at the first idle moment after it).
  bool modified();
  // False: the state at the next idle moment becomes the one compared with.
  void setModified(bool modified);

  // The operations on the current tab. Each one that changes a table ends with saveAll.
  void createOneProject();
  void createManyProjects();
  void prepareMarked();
  void renderMarked();
  void selectAll();
  void deselectAll();
  void deleteSelected();
  void duplicateSelected();
  void createTemplateFromSelected();
  // Copies the settings of the template named by the picked entry of the template submenu
  // (or by `name`) into the selected projects.
  void copyTemplateSettings(const Fl_Menu_Item* picked);
  void copyTemplateSettings(const std::string& name);
  void fillTemplateMenu();
  // The labels of the template submenu's ten entries as they are shown ("" for hidden).
  const std::array<std::string, 10>& templateMenuNames() const { return templateNames_; }

  // Makes a project of registered images at the end of the current list: its name comes
  // from the images, its object from the editor; null for no paths.
  OrxProject* createProjectFromImages(const std::vector<std::string>& paths);
  // A new row of `name` wired to the manager, not yet in a list.
  OrxProject* createProjectRow(const std::string& name);
  void addImagesToProject(OrxProjectBrowser& browser, OrxProject* row,
                          const std::vector<std::string>& paths);
  void removeImagesFromProject(OrxProjectBrowser& browser, OrxProject* row,
                               const std::vector<std::string>& paths);
  orx::json::Object::iterator findImageRecord(OrxProjectBrowser& browser, const std::string& path);
  // The rows' Edit: opens the project in the editor and shows it; on failure no project is
  // active and the manager stays shown.
  void editProject(OrxProject* row);
  // The rows' Prepare and Render, each a batch of one row (see prepareMarked).
  void prepareProject(OrxProject* row);
  void renderProject(OrxProject* row);
  // The row of the active project in the current tab, or null.
  OrxProject* activeRow();
  // Makes a project of the editor's images (`paths`, registered here) at the end of the
  // current list, stores the editor's state into it and makes it the active project.
  // Nothing for no paths.
  void createProjectFromEditor(const std::vector<std::string>& paths);
  // Makes the row's images those of `editorPaths` (in order): thumbnails of other paths and
  // selected ones leave the project, paths without a thumbnail join it.
  void syncProjectImages(OrxProject* row, const std::vector<std::string>& editorPaths);
  // Writes the image's base level in stored order (its orientation stays a tag of the
  // metadata, as for the source) as a ZIP OpenEXR file of log2 halves at `path`, through a
  // file beside it that is renamed over `path` once complete. Runs on a task's thread and
  // throws nothing; false with `error` naming the file when nothing was written.
  static bool savePreparedImage(orx::Image& image, const std::string& path, std::string& error);

  // The batches (prepareMarked, renderMarked and a row's Prepare or Render) run on the GUI
  // thread; while one runs the panel is inactive and no other batch or Edit starts. A
  // project is opened as Edit opens it, without showing the editor; one whose load lost an
  // image (failed or of another size) is neither prepared, rendered nor stored, keeps its
  // mark and is named in a message at the end.
  bool batchRunning() const { return batchRunning_; }
  // Ends the running batch after its current project; later rows keep their marks.
  void endBatchAfterCurrent() { endRequested_ = true; }
  // Emitted when a batch ends; true when endBatchAfterCurrent ended it early.
  sigc::signal<void, bool> signal_batch_ended;
  // The file Render writes for `name`: the tab's folder, the name made valid as a file name
  // (cleanProjectName) and `extension`.
  std::string renderPath(const std::string& name, const std::string& extension);
  // Queues the two background jobs of the tab (imageJobs.h): the missing thumbnails of
  // every row whose parameter set exists, then the full metadata of those of `paths` that
  // have no thumbnail or no metadata file yet. Nothing for an empty list.
  void queueImageJobs(OrxProjectBrowser& browser, const std::vector<std::string>& paths);

  // A valid name that no other project of the tab has applies at once; any other text
  // waits for the end of the edit (renameEnded), which reports it and shows the old name.
  void renameProject(OrxProject* row, const std::string& oldName, const std::string& newName);
  void renameEnded(OrxProject* row);
  void setDragSource(OrxProject* row) { dragSource_ = row; }
  void forgetDragSource() { dragSource_ = nullptr; }
  // A drop on a row's thumbnail area (row) or on the list (null): thumbnails dragged
  // between rows move there; files make a project or join the row.
  void handleDrop(OrxProject* row);

  // 0 Projects, 1 Templates: the tab whose browser the operations work on.
  void showTab(int tab);
  int currentTab() const;
  // The rows of a browser in child order.
  static std::vector<OrxProject*> rows(OrxProjectBrowser& browser);
  // Stacks the current list's rows by the first order button that is set, else in child
  // order; `direction` 1 ascending, 2 descending.
  void reorder();
  void orderByName(int direction);
  void orderByCreated(int direction);
  void orderByModified(int direction);
  void collapseAll();
  // Enables Delete and emits signal_selection when a row of the current tab is selected,
  // else disables it and emits signal_no_selection.
  void updateSelection();
  OrxProjectBrowser* projectsBrowser;
  OrxProjectBrowser* templatesBrowser;
  OrxProjectBrowser& currentBrowser() { return *current_; }

  // The folder of the current tab, where the per-image cache files lie; created when missing.
  std::string tabDirectory();
  // The current tab's images table: image path to its record ("count", "prepared",
  // "thumbnail", "metadata"); bare file names lie in tabDirectory().
  orx::json::Object& imagesTable();
  // The current tab's projects table: project name to project object.
  orx::json::Object& projectsTable();
  // The name of the project open in the editor; empty when none is.
  const std::string& activeProjectName() const { return activeProjectName_; }
  // The row that opens a project sets it; closing the project sets it empty and forgets
  // the images the load could not open.
  void setActiveProject(const std::string& name);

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
  // loadEditorImages for each path while the full metadata batch runs into the tab's folder,
  // then the metadata parsed into each image, which then joins `editorImages` (once); images
  // of another size than the list's first are dropped afterwards (orx::checkImageDimensions).
  // A file that cannot be opened is reported and left out, so one bad frame does not lose the
  // others, and its metadata file is left as it was; false, adding nothing, when no file
  // could be opened.
  bool loadImagesWithMetadata(const std::vector<std::string>& paths,
                              std::vector<orx::Image>& editorImages);
  // Deletes the metadata file of an image that the current tab's images table does not hold.
  void removeMetadataFile(const std::string& path);

  // The capture time of a metadata file, or "0000:00:00 00:00:00".
  static std::string readCaptureTime(const std::string& path);
  // An ordering value of a capture time in seconds: years of 365 days, months of 30 days;
  // numbers missing from the text count as 0.
  static int64_t dateTimeSeconds(const std::string& text);

 private:
  int readTableFile(const std::string& path, const char* versionKey, orx::json::Object& table,
                    OrxTableFileState& state);
  bool writeTableFile(const std::string& path, const char* versionKey,
                      const orx::json::Object& table, OrxTableFileState& state);
  void correctProjectImages(OrxProjectBrowser& browser);
  void normaliseBookkeeping(orx::json::Object& project);
  void makeRows(OrxProjectBrowser& browser);
  void storeRowValues(OrxProjectBrowser& browser);
  void insertRow(OrxProjectBrowser& browser, OrxProject* row, int index);
  void clearTabs();
  void stack(const std::vector<OrxProject*>& ordered);
  void showThumbnails(OrxProject* row, OrxProjectBrowser& browser,
                      const std::vector<std::string>& paths);
  void fillProjectObject(const std::string& name, const OrxProject& row);
  void takeImagesOut(OrxProjectBrowser& browser, OrxProject* row,
                     const std::vector<std::string>& paths);
  void moveThumbnails(OrxProject* target, const std::vector<std::string>& paths);
  void addDroppedFiles(OrxProject* row, const std::vector<std::string>& paths);
  bool chooseImages(std::vector<std::string>& paths);
  void runBatch(bool (OrxProjectManager::*step)(OrxProject*), bool (OrxProject::*marked)() const,
                const std::vector<OrxProject*>& rows);
  bool prepareStep(OrxProject* row);
  bool renderStep(OrxProject* row);
  bool developRawImages(const std::vector<std::string>& paths);
  bool openForBatch(OrxProject* row);
  void closeForBatch();
  bool keptImage(const std::string& path, orx::Image& image);
  // Kept images are forgotten when the editor's parameter set is not the one they were
  // decoded under.
  void forgetKeptOfOtherSet();
  // Opens side by side the files of `paths` that are neither kept nor developed nor opened
  // ahead already, and appends them to openedAhead_.
  void openAhead(const std::vector<std::string>& paths);
  // The image of a file opened ahead, raising the OrxException its open raised; any other
  // file is opened now.
  orx::Image openedImage(const std::string& path) const;
  bool openDevelopedFile(const std::string& path, const std::string& name, orx::Image& image);
  // Rewrites the image's record with "prepared" = name; a file named before is removed.
  void setDevelopedFile(const std::string& path, const std::string& name);
  void buildSettingsDialog();
  void onSaveClicked();
  bool switchDirectories();
  void applyThumbnailEdge();
  bool differentFolders(const std::string& a, const std::string& b) const;
  void browseDirectory(Orx_Output* field, Orx_Output* otherField, OrxProjectBrowser* otherTab,
                       const char* title);

  Fl_Menu_Item* createTemplateEntry_ = nullptr;
  Fl_Menu_Item* copyTemplateEntry_ = nullptr;  // the submenu; its ten entries follow
  std::array<std::string, 10> templateNames_;
  std::array<std::string, 10> templateLabels_;  // as the menu shows them ('&' doubled)
  Fl_Preferences* preferencesParent_ = nullptr;
  OrxProject* dragSource_ = nullptr;
  OrxProject* dropTarget_ = nullptr;
  // Owns the toolbar's pictures.
  std::vector<std::unique_ptr<Fl_RGB_Image>> toolbarImages_;
  bool modified_ = false;
  orx::json::Object storedState();  // what a store would write, without the row's values
  void settle();
  orx::json::Object settledState_;  // what a store wrote at the last settled moment
  bool settling_ = true;            // settledState_ is taken at the next idle moment
  sigc::connection idleConnection_;
  std::string activeProjectName_;
  bool batchRunning_ = false;
  bool endRequested_ = false;
  std::vector<std::string> lostProjects_;  // named at the end of the batch
  int filesWritten_ = 0;  // by a Render batch, counted at its end
  // The last batch project's images, held until the next one's are open, so that images
  // two projects share are decoded once; used again only under the same parameter set.
  std::vector<orx::Image> kept_;
  int keptSet_ = -1;
  // Files opened side by side for the open in progress, which takes them in its own order.
  std::vector<std::pair<std::string, orx::OpenedImage>> openedAhead_;
  OrxProjectBrowser* current_;
  OrxProjectEditor* editor_ = nullptr;
  // The images of the active project that its load did not open, with their layer objects.
  std::vector<orx::UnopenedImage> unopened_;
};

class ImageData;

namespace orx {
// What the shell and the metadata set on a loaded image (tripod shift, orientation, the
// metadata fields) back to a fresh load's values; the pixels stay.
void resetImageState(ImageData& data);
// Keeps the images of the first image's size and drops every other one, with one alert per
// dropped image that names its file and both sizes: the images held already are kept when a
// new one does not fit them.
void checkImageDimensions(std::vector<Image>& images);
}  // namespace orx
