// The one application object: it owns every window and panel, the preferences and the
// loaded images for the whole run, and is the target of the main menu, the toolbar and the
// signals between the subsystems. Everything here runs on the GUI thread.
#pragma once
#include <sigc++/trackable.h>

#include <memory>
#include <string>
#include <vector>

#include "app/inputDevices.h"
#include "app/mainMenu.h"
#include "app/saveRoad.h"
#include "image/colour/ColourState.h"
#include "image/model/Image.h"

struct Fl_Menu_Item;
class Fl_Preferences;
class Fl_Text_Buffer;
class Fl_Widget;
class Fl_Window;
class JoinedMinimizeWindow;
class JoinedVisibilityWindow;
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
class Orx_Choice;
class Orx_Double_Window;
class Orx_Group;
class Orx_Light_Button;
class aboutWindowUI;
class Orx_Menu_Bar;
class navigatorUI;
class overwriteDialogUI;
class savePanelUI;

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
  // The windows of the Windows menu's toggles ("&Tools", "&Navigator", "&Exif Info"):
  // shown or hidden by the entry's mark; their close boxes clear the mark and hide them.
  void showToggledWindow(orx::MainMenuEntry entry);
  void closeToggledWindow(orx::MainMenuEntry entry);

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
  // Opens manual chapter `chapter` ("index", "ii", "iii", "iv") at `anchor` (may be empty)
  // in the browser, online or from the Preferences' manual folder; failures are alerts.
  void openManual(const std::string& chapter, const std::string& anchor);

  // The open roads. Each picks the input device and its format handler, extracts the first
  // image's embedded profile, shows the editor and lets the project manager load the images
  // with their metadata, then hands them to the panels. A failed load leaves the editor
  // shown and the images as they were (the loader has shown the reason).
  std::vector<InputDevice> collectInputDevices();
  // Runs the image chooser titled `title` and picks the device for the chosen files;
  // false with `paths` empty when the user cancelled.
  bool chooseImageFiles(const std::string& title, std::vector<std::string>& paths);
  // `filterIndex` names a device, or (any other value) asks for the device that suits the
  // extension of `firstPath`: TIFF, else raw when the raw decoder identifies the file, else
  // the first device listing the extension, else the current set.
  void selectInputDevice(const std::vector<InputDevice>& devices, int filterIndex,
                         const std::string& firstPath);
  // Fills embeddedProfileBytes with the profile embedded in the image `path`, or else the
  // built-in profile its Exif colour space names; empty when neither exists.
  void readEmbeddedProfile(const std::string& path);
  void openImages();
  void openDroppedImages();  // reads the drop's text (a list of paths or file URIs)
  void openCommandLineImages(int count, char** arguments);
  void updateModules(bool align);
  // Enables the image commands and titles the windows after the project or the images.
  void imagesOpened(const std::vector<std::string>& paths);
  void closeSelectedImages();
  // `row`: 0 rotate clockwise, 1 counter-clockwise, 2 half turn, 3 flip horizontal,
  // 4 flip vertical; applies to every loaded image.
  void changeOrientation(int row);
  void checkImageDimensions();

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

  // The save road. prepareSavePanel borrows the current set's output-device block and the
  // compression groups and asks for a path when there is none. chooseOutputFile runs the
  // save chooser until the user picks a new file or agrees to overwrite one; false (and
  // `path` unchanged) when cancelled. saveImage writes the file through a background task
  // and opens it with the chosen program once written; startSaveImage is the job alone
  // (the project manager's Render batch), true when the file was written.
  void prepareSavePanel();
  void browseSavePath();
  bool chooseOutputFile(Orx_Choice* formats, std::string& path, const char* title);
  bool confirmOverwrite();
  void chooseApplication();
  // The codec layer's compression text of the format group `group` ("TIFF", "JPEG", ...).
  void compressionText(const char* group, std::string& text);
  void saveImage();
  bool startSaveImage();
  // The image of the Average list's first row (darkest first): the metadata source.
  std::string metadataSourcePath();
  // Renders the full-size image for the save job in place of the render passes over the
  // Navigator's settings; empty (the default) renders with those passes.
  orx::SaveRenderer saveRenderer;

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
  savePanelUI* savePanel;
  overwriteDialogUI* overwriteDialog;
  aboutWindowUI* aboutWindow;
  JoinedVisibilityWindow* exifInfoWindow;  // the selected image's metadata text
  JoinedVisibilityWindow* toolsWindow;
  Orx_Group* pickerFrame;   // the Tools window's frames of the white-balance picker's button
  Orx_Group* balanceFrame;  // and of its settings; active while images are loaded
  OrxWhiteBalanceTool* whiteBalanceTool;
  navigatorUI* navigator;
  orx::Progress* progress;

 private:
  bool runImageChooser(const std::string& title, const std::vector<InputDevice>& devices,
                       std::vector<std::string>& paths, int& filterIndex);
  void openImagePaths(const std::vector<InputDevice>& devices, int filterIndex,
                      const std::vector<std::string>& paths);
  orx::SaveSettings saveSettings(const std::string& path, const std::string& temporary);
  // The job, writing through `temporary`, which it removes unless it became the file.
  bool startSaveImage(const std::string& temporary);

  void buildMainWindow();
  void buildToolbar();
  void buildToolsWindow();
  void buildExifInfoWindow();
  Fl_Window* toggledWindow(orx::MainMenuEntry entry);
  // The Tools window's frames and what the open images make available in the editor.
  void setWhiteBalanceFramesActive(bool active);
  void buildModulePanels();
  void installSharedMenus();
  void placeContent(Fl_Widget* content);
  void fitMainWindowHeight(int height);
  Orx_Group* panelFor(Orx_Light_Button* button);
  void relayoutEditor(Orx_Group* panel);
};

// The one application object; set by its constructor, null before and after.
extern OrxApplication* application;
