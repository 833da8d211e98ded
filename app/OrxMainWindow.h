// The main window and the windows beside it: menu bar, project manager and editor views,
// the toolbar with its module buttons, the module panels, the Tools, Exif Info and About
// windows and the Navigator. It switches views and modules and keeps the menus in step with them;
// the roads of the application fill the panels. GUI thread only.
#pragma once
#include <sigc++/trackable.h>

#include <string>

#include "app/mainMenu.h"

class Fl_Text_Buffer;
class Fl_Widget;
class Fl_Window;
class JoinedMinimizeWindow;
class JoinedVisibilityWindow;
class ORXAlignerUI;
class ORXCompressorUI;
class ORXExposerUI;
class ORXProfilerUI;
class OrxApplication;
class OrxProjectManager;
class OrxWhiteBalanceTool;
class Orx_Button;
class Orx_Double_Window;
class Orx_Group;
class Orx_Light_Button;
class Orx_Menu_Bar;
class Orx_Output;
class Orx_Text_Display;
class aboutWindowUI;
class navigatorUI;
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

class OrxMainWindow : public sigc::trackable {
 public:
  // Builds every window; `app` becomes the user data through which the handlers of the
  // toolbar, the menus and the panels reach the roads. Starts with no view placed.
  explicit OrxMainWindow(OrxApplication& app);
  ~OrxMainWindow();
  OrxMainWindow(const OrxMainWindow&) = delete;
  OrxMainWindow& operator=(const OrxMainWindow&) = delete;

  void showMainWindow();
  void hideAllWindows();
  void showProjectManager();
  void showEditor();
  bool editorShown() const;  // else the project manager is shown
  // `button` is one of the five module buttons of the toolbar; the layout is rebuilt on
  // every call, also for the button that is on already.
  void switchModule(Orx_Light_Button* button);
  void toggleToolbarRow();
  void imageListCommand(ImageListCommand command);
  // The windows of the Windows menu's toggles ("&Tools", "&Navigator", "&Exif Info"):
  // shown or hidden by the entry's mark; their close boxes clear the mark and hide them.
  void showToggledWindow(orx::MainMenuEntry entry);
  // The Exif Info window's text: the first row's metadata of the shown module while the
  // text is none of its rows'.
  void showFirstRowMetadata();
  void closeToggledWindow(orx::MainMenuEntry entry);
  void syncLayersToAligner();
  void syncLayersToExposer();
  // The Tools window's frames and what the open images make available in the editor.
  void setWhiteBalanceFramesActive(bool active);
  // The title of the main and the icon window.
  void setTitle(const std::string& title);

  Fl_Text_Buffer* textBuffers[5];  // the 3rd and 4th: profiling command and output
  Fl_Text_Buffer* exifInfoBuffer() { return textBuffers[4]; }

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
  JoinedVisibilityWindow* exifInfoWindow;  // the selected image's metadata text
  Orx_Text_Display* exifInfoDisplay;       // its font follows the text (fontForText)
  // The Profile window (profileWindow.cpp): target file, command and output, Run.
  JoinedVisibilityWindow* profileWindow;
  Orx_Output* trcOutputPath;
  Orx_Text_Display* profileCommandDisplay;
  Orx_Button* runProfilerButton;
  JoinedVisibilityWindow* toolsWindow;
  aboutWindowUI* aboutWindow;  // Help > About
  Orx_Group* pickerFrame;   // the Tools window's frames of the white-balance picker's button
  Orx_Group* balanceFrame;  // and of its settings; active while images are loaded
  OrxWhiteBalanceTool* whiteBalanceTool;
  navigatorUI* navigator;
  orx::Progress* progress;

 private:
  void buildMainWindow();
  void buildToolbar();
  void buildToolsWindow();
  void buildExifInfoWindow();
  void buildProfileWindow();
  void buildModulePanels();
  void installSharedMenus();
  void connectSignals();
  Fl_Window* toggledWindow(orx::MainMenuEntry entry);
  void placeContent(Fl_Widget* content);
  void fitMainWindowHeight(int height);
  Orx_Group* panelFor(Orx_Light_Button* button);
  void relayoutEditor(Orx_Group* panel);

  OrxApplication& app_;
};
