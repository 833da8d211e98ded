// The question asked before an existing file is overwritten. Its buttons have no handlers:
// the asking code shows the window, waits for one of them and reads the check.
#pragma once
#include "toolkit/Orx_Double_Window.h"

class Orx_Button;
class Orx_Check_Button;

class overwriteDialogUI : public Orx_Double_Window {
 public:
  overwriteDialogUI();

  Orx_Check_Button* dontAskAgainCheck;
  Orx_Button* overwriteButton;
  Orx_Button* overwriteCancelButton;
};
