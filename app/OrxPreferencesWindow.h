// The Preferences window: the parameter sets, the output compressions, the raw-conversion
// switches, the TRC folder and the user-interface settings. Its controls are the live
// store of these settings: the loaders, the raw decoder and the save road read them.
// The window only builds; the parameter sets (OrxParameterSets) load, save and handle it.
#pragma once
#include "toolkit/JoinedVisibilityWindow.h"
#include "app/MenuItemList.h"

class Fl_Spinner;
class Orx_Box;
class Orx_Button;
class Orx_Check_Button;
class Orx_Choice;
class Orx_Group;
class Orx_Input_Slider;
class Orx_Output;
class Orx_Round_Button;
class Orx_Tabs;
class Orx_Value_Input;

// One compression radio button and the key that stores it.
struct CompressionButton {
  Orx_Round_Button* button;
  const char* key;
  int initial;  // 0 or 1
};

class OrxPreferencesWindow : public JoinedVisibilityWindow {
 public:
  // `application` becomes the window's user data; the handlers reach it through it.
  explicit OrxPreferencesWindow(void* application);

  // Hidden, inactive holders of the shared item lists that every set's choices point at.
  Orx_Choice* inputColorSpaceMenu;
  Orx_Choice* outputColorSpaceMenu;
  Orx_Choice* trcMenu;
  Orx_Choice* inputFormatMenu;
  Orx_Choice* outputFormatMenu;
  orx::MenuItemList colourSpaceItems;  // of both colour-space holders
  orx::MenuItemList trcItems;
  orx::MenuItemList parameterSetItems;  // user data: the set's OrxParameterSet

  Orx_Tabs* preferencesTabs;
  Orx_Group* devicesPage;
  Orx_Button* addButton;
  Orx_Button* deleteButton;
  Orx_Choice* parameterSetChoice;
  Orx_Group* parameterSetArea;

  Orx_Group* fileFormatsPage;
  Orx_Choice* fileFormatChoice;
  Orx_Group* compressionHome;
  Orx_Group* compressionGroups;
  CompressionButton compressionButtons[13];  // in the order of their keys
  Orx_Round_Button* jpegButton;
  Orx_Input_Slider* jpegQualitySlider;

  Orx_Group* rawConversionPage;
  Orx_Check_Button* autoWhiteBalanceCheck;
  Orx_Check_Button* cameraWhiteBalanceCheck;
  Orx_Check_Button* saturationCheck;
  Orx_Value_Input* saturationInput;
  Orx_Check_Button* noiseThresholdCheck;
  Orx_Value_Input* noiseThresholdInput;
  Orx_Check_Button* dontClipColorsCheck;
  Orx_Check_Button* highlightRecoveryCheck;
  Orx_Check_Button* fourColorRggbCheck;
  Orx_Check_Button* halfSizeCheck;
  Orx_Check_Button* rawInTifCheck;
  Orx_Choice* interpolationChoice;
  Orx_Choice* outputColorSpaceChoice;

  Orx_Group* directoriesPage;
  Orx_Output* iccDirectoryOutput;
  Orx_Output* trcDirectoryOutput;
  Orx_Button* trcBrowseButton;

  Orx_Group* guiSettingsPage;
  Orx_Check_Button* tooltipsCheck;
  Orx_Check_Button* confirmOverwriteCheck;
  Orx_Check_Button* customDevicesCheck;
  Orx_Choice* widgetThemeChoice;
  Fl_Spinner* recentProjectsSpinner;
  Orx_Check_Button* onlineManualCheck;
  Orx_Group* offlineManualGroup;
  Orx_Output* offlineManualOutput;
  Orx_Choice* languageChoice;

  Orx_Button* defaultsButton;
  Orx_Button* saveButton;
  Orx_Button* cancelButton;

  // The handlers of the check boxes: the toolkit's tooltips, and dependants switched on
  // and off.
  void onTooltipsToggled();
  void onSaturationToggled();
  void onNoiseThresholdToggled();
  void onDontClipToggled();
  void onOnlineManualToggled();

 private:
  void buildItemHolders();
  void buildDevicesPage();
  void buildFileFormatsPage();
  Orx_Group* compressionGroup(const char* label, int firstButton, int buttons);
  void buildRawConversionPage();
  void buildDirectoriesPage();
  void buildGuiSettingsPage();
  void buildButtons();
};
