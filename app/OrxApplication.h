// The one application object: it owns the roads of the shell for the whole run (the main
// window with its menus, the parameter sets, the open road and the save road), the state
// they share (preferences, colour state, loaded images) and the project's life cycle.
// Each road is a class of its own; the roads reach one another through this object.
// Everything here runs on the GUI thread.
#pragma once
#include <sigc++/trackable.h>

#include <memory>
#include <string>
#include <vector>

#include "image/colour/ColourState.h"
#include "image/model/Image.h"
#include "toolkit/OrxPreferences.h"

class ApplicationProjectEditor;
class OrxMainWindow;
class OrxOpenRoad;
class OrxProject;
class OrxParameterSets;
class OrxProfilingRun;
class OrxSaveRoad;

class OrxApplication : public sigc::trackable {
 public:
  // Builds every window, reads the preferences (a file that cannot be created ends the
  // process with status 1), restores the geometry and starts in the manager view.
  OrxApplication();
  ~OrxApplication();
  OrxApplication(const OrxApplication&) = delete;
  OrxApplication& operator=(const OrxApplication&) = delete;

  // The roads, made by the constructor and alive until the destructor.
  std::unique_ptr<OrxMainWindow> windows;        // main window, menus, toolbar, panels, views
  std::unique_ptr<OrxParameterSets> parameters;  // parameter sets and the Preferences window
  std::unique_ptr<OrxOpenRoad> openRoad;         // images into the editor
  std::unique_ptr<OrxSaveRoad> saveRoad;         // the rendered image into a file
  std::unique_ptr<OrxProfilingRun> profiling;    // a bracket into a response curve
  // What the project manager's project document reads and sets of the editor.
  std::unique_ptr<ApplicationProjectEditor> projectEditor;

  // What the roads share.
  // Written through a temporary file renamed over it: at a Save that must reach the disk at
  // once and when destroyed after a change (the panels' destructors store their settings
  // first).
  std::unique_ptr<OrxPreferences> preferences;
  orx::ColourState colourState;
  std::vector<unsigned char> embeddedProfileBytes;  // of the first opened image
  std::vector<orx::Image> images;  // the images loaded in the editor, in opening order

  std::string productName = "Kelvanta";
  std::string editionWord = "Studio";
  std::string versionText = "2.7.0beta1";
  std::string windowTitle;  // product and edition: the title while no image is open, and
                            // of every message box

  void loadPreferences();
  // The windows of every road, the Preferences window included.
  void hideAllWindows();
  void restoreWindowGeometry();
  void saveWindowGeometry();

  // Asks what happens to unsaved changes (also of images opened outside a project), then
  // closes the project; false when the user cancelled (nothing changes).
  bool closeActiveProject();
  // Ticks the active project's Render mark, takes the editor's images into its row and
  // stores it; without an active project the editor's images become a new project, which
  // becomes the active one. Nothing without a project and images.
  void saveActiveProject();
  // Closes the editor's images and the active project without asking.
  void closeProject();
  // Makes the row's images those of the editor.
  void syncProjectImages(OrxProject* row);
  void openFaqPage();
  // Opens manual chapter `chapter` ("index", "ii", "iii", "iv") at `anchor` (may be empty)
  // in the browser, online or from the Preferences' manual folder; failures are alerts.
  void openManual(const std::string& chapter, const std::string& anchor);

  // Saves the window geometry and the preferences and ends the process with status 0.
  [[noreturn]] void quit();
  // The close box of the main and the icon window; Escape, which the toolkit sends the
  // same road, is ignored.
  void onCloseWindow();

 private:
  void connectSignals();
};

// The one application object; set by its constructor, null before and after.
extern OrxApplication* application;
