// The one application object: it owns every window and panel, the preferences and the
// loaded images for the whole run, and is the target of the main menu, the toolbar and the
// signals between the subsystems. Everything here runs on the GUI thread.
#pragma once
#include <sigc++/trackable.h>

#include <memory>
#include <string>
#include <vector>

#include "image/colour/ColourState.h"
#include "image/model/Image.h"

struct Fl_Menu_Item;
class Fl_Preferences;
class Fl_Text_Buffer;
class Fl_Widget;
class Fl_Window;
class JoinedMinimizeWindow;
class ORXAlignerUI;
class ORXCompressorUI;
class ORXExposerUI;
class ORXProfilerUI;
class OrxParameterSet;
class OrxPreferencesWindow;
class OrxProjectManager;
class OrxWhiteBalanceTool;
struct RawSettings;
struct ResponseTablePointers;
class Orx_Button;
class Orx_Double_Window;
class Orx_Group;
class Orx_Light_Button;
class Orx_Menu_Bar;
class navigatorUI;

namespace orx {
class Progress;
}

// The six commands of the Images menu that act on the rows of the visible mode panel.
enum class ImageListCommand {
  IncludeSelected,
  IncludeAll,
  ExcludeSelected,
  ExcludeAll,
  SelectAll,
  Deselect
};

class OrxApplication : public sigc::trackable {
 public:
  // Builds every window, reads the preferences (a file that cannot be created ends the
  // process with status 1), restores the geometry and starts in the manager view.
  OrxApplication();
  ~OrxApplication();

  void showMainWindow();
  void hideAllWindows();
  void showProjectManager();
  void showEditor();
  // `button` is one of the five module buttons of the toolbar; the layout is rebuilt on
  // every call, also for the button that is on already.
  void switchModule(Orx_Light_Button* button);
  void toggleToolbarRow();
  void imageListCommand(ImageListCommand command);
  void saveAs();
  void showNavigator(bool shown);

  void loadPreferences();
  void restoreWindowGeometry();
  void saveWindowGeometry();
  void connectSignals();
  void syncLayersToAligner();
  void syncLayersToExposer();
  void onNavigatorClosed();

  // 0 when the user cancelled the unsaved-changes question, else the non-zero answer
  // (1 when nothing was unsaved); the project is closed unless cancelled.
  int closeActiveProject();
  void saveActiveProject();
  void closeProject();
  void openFaqPage();

  // Saves the window geometry and the preferences and ends the process with status 0.
  [[noreturn]] void quit();
  // The close box of the main and the icon window; Escape, which the toolkit sends the
  // same road, is ignored.
  void onCloseWindow();

  // Parameter sets, their preference group "parameter", applying the current set and
  // the Preferences window. The current set is the selected item of its "Parameter Set"
  // choice; null when there is none.
  void buildPreferencesWindow();
  bool editorShown();  // else the project manager is shown
  OrxParameterSet* currentParameterSet();
  // A set with the defaults of a new set, at the place of the set area but not in it.
  OrxParameterSet* newParameterSet();
  void copyParameterSet(const OrxParameterSet& source, OrxParameterSet& target);
  void initParameterSets();
  void restorePreferenceDefaults();
  void revertPreferences();
  // Reloads the TRC list of the stored TRC folder, the sets and the settings from the
  // user's preferences.
  void reloadParameterGroup();
  void loadParameterSets(Fl_Preferences& preferences);
  void loadPreferenceSettings(Fl_Preferences& preferences);
  void savePreferences();
  void fillColourSpaceChoices();
  void listTrcFiles(const std::string& directory);
  void chooseTrcDirectory();
  void showCurrentParameterSet();
  void addParameterSet();
  void deleteParameterSet();
  // Makes the colour state of the current set and hands the display transform, the
  // display's dynamic range and the input device's exposure range to the Navigator and
  // the module panels; warnings are shown as alerts.
  void applyParameterSet();
  void showPreferences();
  void onPreferencesSave();
  // The loaders' queries, emitted on a background task's job thread: they read the
  // controls of the moment under the toolkit lock, so the GUI thread cannot change them
  // half-way.
  void queryRawSettings(RawSettings& settings);
  void queryResponseTables(ResponseTablePointers& tables);
  void showCompressionGroup();
  void applyWidgetTheme();
  void browseOfflineManualDirectory();

  OrxPreferencesWindow* preferencesWindow;
  orx::ColourState colourState;

  std::unique_ptr<Fl_Preferences> preferences;
  std::vector<unsigned char> embeddedProfileBytes;
  std::vector<orx::Image> images;  // the images loaded in the editor, in opening order
  Fl_Text_Buffer* textBuffers[5];  // the 3rd and 4th: profiling command and output
  Fl_Text_Buffer* exifInfoBuffer() { return textBuffers[4]; }

  std::string productName = "Kelvanta";
  std::string editionWord = "Studio";
  std::string versionText = "2.7.0beta1";
  std::string windowTitle;

  Orx_Double_Window* iconWindow;
  JoinedMinimizeWindow* mainWindow;
  Orx_Menu_Bar* menuBar;
  OrxProjectManager* projectManager;
  Orx_Group* editorGroup;
  Orx_Group* toolbar;
  Orx_Button* toolbarRowToggle;
  Orx_Group* standardToolbarRow;
  Orx_Button* openButton;
  Orx_Light_Button* alignmentButton;
  Orx_Light_Button* hdriCreationButton;
  Orx_Light_Button* toneMappingButton;
  Orx_Light_Button* saveButton;
  Orx_Group* profilingToolbarRow;
  Orx_Light_Button* profileButton;
  Orx_Button* saveProfileButton;
  ORXAlignerUI* aligner;
  ORXExposerUI* exposer;
  ORXCompressorUI* compressor;
  ORXProfilerUI* profiler;
  Orx_Group* savePanel;
  OrxWhiteBalanceTool* whiteBalanceTool;
  navigatorUI* navigator;
  orx::Progress* progress;

 private:
  void buildMainWindow();
  void buildToolbar();
  void buildModulePanels();
  void installSharedMenus();
  void placeContent(Fl_Widget* content);
  void fitMainWindowHeight(int height);
  Orx_Group* panelFor(Orx_Light_Button* button);
  void relayoutEditor(Orx_Group* panel);
};

// The one application object; set by its constructor, null before and after.
extern OrxApplication* application;
