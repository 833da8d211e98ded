// The project manager: the panel with its toolbar, the two tabs' lists of project rows and
// their header, the settings window and the dialog of the recovery of moved image folders,
// over the project store that holds the tables and their files, the image registry that
// opens their images, the project open in the editor and the batches. GUI thread only.
#pragma once
#include "toolkit/Orx_Group.h"
#include <sigc++/signal.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/json.h"
#include "projects/OrxActiveProject.h"
#include "projects/OrxBatchRunner.h"
#include "projects/OrxImageRegistry.h"
#include "projects/ProjectStore.h"
#include "projects/managerSettings.h"
#include "projects/pathRecovery.h"
#include "projects/projectDocument.h"

class OrxCollapseButton;
class OrxOrderButton;
class OrxProject;
class OrxProjectBrowser;
class OrxProjectEditor;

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
class OrxPreferences;
class Fl_RGB_Image;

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

  // The two tabs' folders (UTF-8, '/' separators, no trailing '/'); until set, the
  // default folders are used when the files are first read. False when another running
  // program holds one of them (ProjectStore::setDirectories): nothing changes.
  bool setDirectories(const std::string& projects, const std::string& templates);

  // The tables and their files (orx::ProjectStore), the images they register, the project
  // open in the editor and the Prepare and Render batches.
  orx::ProjectStore& store() { return store_; }
  OrxImageRegistry& images() { return images_; }
  OrxActiveProject& activeProject() { return project_; }
  OrxBatchRunner& batches() { return batches_; }
  // The files are read at start, each file that could not be used named in an alert; the
  // rows are made from the projects tables. Records the reads corrected (counts taken from
  // the projects, cache names made the records' own: ProjectTab::storedRecordsDisagree) are
  // stored at once.
  void loadImagesFiles();
  void loadProjectsFiles();
  // Takes the rows' five values into their project objects and writes both projects files
  // and both images files of the tabs' folders (ProjectStore::saveAll). Also after every
  // change of a table, so that a crash loses no stored project. False when a write failed
  // (already reported).
  bool saveAll();

  // Recovery of moved image folders: collects the folders of both images tables that are
  // missing, lets the user point at their new places (ValidateImagePathsDialog) and rewrites
  // both tables; the projects files read afterwards take the same corrections, and
  // loadProjectsFiles stores the repair. A repair a kill interrupted is undone, and asked
  // again, or ended without asking (ProjectStore::resumeRepair).
  void validateImagePaths();
  PathCorrections& pathCorrections() { return pathCorrections_; }

  // The editor is the application object (tests give a fake).
  void setEditor(OrxProjectEditor* editor);
  // Reads the group "projects" of `root` (orx::readManagerSettings) into the settings
  // window, the header and thumbnailEdge. The first root given is where the settings are
  // stored.
  void loadSettings(OrxPreferences& root);
  // The settings as the window and the header show them; Create many and Prepare take
  // theirs from it.
  orx::ManagerSettings shownSettings() const;
  // Hides the settings window, switches the tabs' folders when the fields name others
  // (after writing the old folders' files), writes the group and resizes the Projects
  // tab's thumbnails. False when the switch was refused (reported).
  bool saveSettings();
  void showSettings();
  void browseProjectsDirectory();
  void browseTemplatesDirectory();
  void loadDefaultSettings();
  void cancelSettings();

  // The operations on the current tab. Each one that changes a table ends with saveAll.
  void createOneProject();
  void createManyProjects();
  // After a confirmation, the marked rows of the current tab as a batch (OrxBatchRunner),
  // while no batch runs.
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
  // The rows' Edit: opens the project in the editor and shows it; on failure no project is
  // active and the manager stays shown.
  void editProject(OrxProject* row);
  // The rows' Prepare and Render, each a batch of one row.
  void prepareProject(OrxProject* row);
  void renderProject(OrxProject* row);
  // The row of the active project in the current tab, or null.
  OrxProject* activeRow();
  // Makes a project of the editor's images (`paths`, registered here) at the end of the
  // current list, stores the editor's state into it and makes it the active project.
  // Nothing for no paths.
  void createProjectFromEditor(const std::vector<std::string>& paths);
  // Makes the row's images those of `editorPaths` (in order): thumbnails of other paths and
  // selected ones leave the project, paths without a thumbnail join it. The active
  // project's images that its open lost stay (OrxActiveProject::lostImage).
  void syncProjectImages(OrxProject* row, const std::vector<std::string>& editorPaths);

  // A valid name that no other project of the tab has applies at once; any other text
  // waits for the end of the edit (renameEnded), which reports it and shows the old name.
  void renameProject(OrxProject* row, const std::string& oldName, const std::string& newName);
  void renameEnded(OrxProject* row);
  // A drop on a row's thumbnail area (row) or on the list (null): thumbnails dragged
  // between rows move there; files make a project or join the row.
  void handleDrop(OrxProject* row);

  // 0 Projects, 1 Templates: the tab whose browser the operations work on.
  void showTab(int tab);
  int currentTab() const;
  // Stacks the current list's rows by the first order button that is set (1 ascending,
  // 2 descending), else in child order.
  void reorder();
  // Enables Delete and emits signal_selection when a row of the current tab is selected,
  // else disables it and emits signal_no_selection.
  void updateSelection();
  OrxProjectBrowser* projectsBrowser;
  OrxProjectBrowser* templatesBrowser;
  OrxProjectBrowser& currentBrowser() { return *current_; }

 private:
  void makeRows(OrxProjectBrowser& browser);
  void clearTabs();
  void buildSettingsDialog();
  // Shows `settings` in the window and the header and takes their thumbnail edge; at start
  // the tabs take their folders.
  void fillSettings(const orx::ManagerSettings& settings);
  void onSaveClicked();
  bool switchDirectories();

  orx::ProjectStore store_;
  OrxImageRegistry images_;
  OrxActiveProject project_{images_};
  OrxBatchRunner batches_{project_, images_};
  PathCorrections pathCorrections_;
  Fl_Menu_Item* createTemplateEntry_ = nullptr;
  Fl_Menu_Item* copyTemplateEntry_ = nullptr;  // the submenu; its ten entries follow
  std::array<std::string, 10> templateNames_;
  std::array<std::string, 10> templateLabels_;  // as the menu shows them ('&' doubled)
  OrxPreferences* preferencesParent_ = nullptr;
  OrxProject* dragSource_ = nullptr;
  OrxProject* dropTarget_ = nullptr;
  // Owns the toolbar's pictures.
  std::vector<std::unique_ptr<Fl_RGB_Image>> toolbarImages_;
  OrxProjectBrowser* current_;
};
