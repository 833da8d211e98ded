// The main window and the windows beside it: menu bar, project manager and editor views,
// the toolbar with its module buttons, the module panels, the Tools, Exif Info and About
// windows and the Navigator. It switches views and modules and keeps the menus in step with them;
// the roads of the application fill the panels. GUI thread only.
#pragma once
#include <lcms2.h>
#include <sigc++/trackable.h>

#include <string>

#include "app/mainMenu.h"

class Fl_Text_Buffer;
class Fl_Widget;
class Fl_Window;
class JoinedMinimizeWindow;
class JoinedVisibilityWindow;
class OrxActiveProject;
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
class ProjectTab;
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

// The editor's modules, one for each module button of the toolbar.
enum class EditorModule { alignment, hdrCreation, toneMapping, save, profiling };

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
  void showModule(EditorModule module);
  // The module last switched to. Each toolbar row keeps its own button lit while the other
  // row is shown, so the buttons alone do not tell.
  EditorModule shownModule() const { return shownModule_; }
  // The module of the standard row's lit button, also while the profiling row is shown.
  EditorModule standardRowModule() const;
  // The modules that need loaded images: Tone Mapping and Save.
  void setImageModulesActive(bool active);
  // The profiling row's Save: active while the profiler holds images.
  void setProfileSaveActive(bool active);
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
  void redrawMainWindow();

  // The project open in the editor, and the project manager's tab shown.
  OrxActiveProject& activeProject();
  orx::ProjectTab& currentTab();

  // Every editor panel and the Navigator follow the display's colour transform and range.
  void setDisplayTransform(cmsHTRANSFORM transform, bool monotone = false);
  void setDisplayRange(double ev);
  // The response range of the images' rows in the alignment and HDR panels.
  void setResponseRange(double minimum, double maximum);
  // The editor's modules as for no project: settings, the save target and the shown module.
  void resetModules();

  // The save panel's target file.
  std::string saveTarget() const;
  void setSaveTarget(const std::string& path);

  // The Profile window's target file, and its Run button.
  std::string profileTarget() const;
  void setProfileTarget(const std::string& path);
  void setProfilerRunnable(bool runnable);
  // The profiling program's command line, its output, and the display that shows either.
  Fl_Text_Buffer* profileCommandBuffer() { return profileCommandBuffer_; }
  Fl_Text_Buffer* profileOutputBuffer() { return profileOutputBuffer_; }
  void showProfileText(Fl_Text_Buffer* text);
  void scrollProfileTextToEnd();
  void showProfileWindow();
  // The selected image's metadata, shown in the Exif Info window.
  Fl_Text_Buffer* exifInfoBuffer() { return exifInfoBuffer_; }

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
  EditorModule shownModule_ = EditorModule::hdrCreation;
  Fl_Text_Buffer* profileCommandBuffer_;
  Fl_Text_Buffer* profileOutputBuffer_;
  Fl_Text_Buffer* exifInfoBuffer_;
};
