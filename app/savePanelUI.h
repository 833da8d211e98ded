// The save panel of the editor: the output path, two slots that borrow the current
// parameter set's output-device block and the Preferences window's compression groups,
// the metadata options and the program that opens the saved image. Its own options are
// written to the preferences root as soon as the user changes them.
#pragma once
#include "toolkit/Orx_Group.h"

class Fl_Preferences;
class Orx_Box;
class Orx_Button;
class Orx_Check_Button;
class Orx_Int_Input;
class Orx_Output;

class savePanelUI : public Orx_Group {
 public:
  // The Browse, application Browse and Save buttons call back with the main window's user
  // data (the application object) as their argument.
  savePanelUI(int X, int Y, int W, int H);

  // Shows the stored options and keeps `root` as the group later changes are written to.
  void loadSettings(Fl_Preferences& root);

  // The checks' handlers: store the value and keep each inner group active exactly when
  // its check is on.
  void onCopyMetadataToggled();
  void onOverrideToggled();
  void onOpenWithToggled();
  void onResolutionChanged(Orx_Int_Input* input);
  // Sets the program that opens saved images, shown and stored.
  void setApplication(const char* path);

  Orx_Output* saveImageAsOutput;
  Orx_Button* saveBrowseButton;
  Orx_Group* outputDeviceSlot;
  Orx_Group* compressionSlot;
  Orx_Check_Button* copyMetadataCheck;
  Orx_Group* overrideGroup;
  Orx_Check_Button* overrideCheck;
  Orx_Group* resolutionGroup;
  Orx_Int_Input* exifXResolutionInput;
  Orx_Int_Input* exifYResolutionInput;
  Orx_Check_Button* openWithCheck;
  Orx_Group* applicationGroup;
  Orx_Output* applicationOutput;
  Orx_Button* applicationBrowseButton;
  Orx_Button* saveImageButton;

 private:
  Fl_Preferences* store_ = nullptr;
};
