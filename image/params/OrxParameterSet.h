// One parameter set: the input, output and display devices of a working environment, as
// the controls of a three-page panel. The controls are the set's values; there is no
// separate record. GUI thread only.
#pragma once
#include "toolkit/Orx_Group.h"

class Fl_Widget;
class Orx_Check_Button;
class Orx_Choice;
class Orx_Counter;
class Orx_Output;
class Orx_Tabs;

// The choices get no items here: the owner of the set list points them at its shared
// item arrays, which must outlive the set.
class OrxParameterSet : public Orx_Group {
 public:
  OrxParameterSet(int X, int Y, int W, int H);

  // Shows the description of the chosen input format in "File Type".
  void inputFormatPicked();
  // Shows the description and the channel text of the chosen output format.
  void outputFormatPicked();
  static void cb_inputFormat(Fl_Widget* w, void*);
  static void cb_outputFormat(Fl_Widget* w, void*);

  Orx_Tabs* tabs;

  Orx_Group* inputPage;
  Orx_Choice* inputFormatChoice;
  Orx_Output* inputFileTypeOutput;
  Orx_Choice* inputColorSpaceChoice;
  Orx_Check_Button* preserveEmbeddedProfileCheck;
  Orx_Choice* inputTrcChoice;
  Orx_Counter* minResponse[3];  // red, green, blue; fractions of full scale
  Orx_Counter* maxResponse[3];

  Orx_Group* outputPage;
  Orx_Group* outputHome;    // where the output device block lives when the save panel
  Orx_Group* outputDevice;  // does not borrow it
  Orx_Choice* outputFormatChoice;
  Orx_Output* outputFileTypeOutput;
  Orx_Output* channelTypeOutput;
  Orx_Choice* outputColorSpaceChoice;
  Orx_Check_Button* preserveInputProfileCheck;
  Orx_Choice* outputTrcChoice;
  Orx_Counter* outputDynamicRange;  // EV; stored and applied, never shown

  Orx_Group* displayPage;
  Orx_Choice* displayColorSpaceChoice;
  Orx_Check_Button* systemProfileCheck;
  Orx_Counter* displayDynamicRange;  // EV; stored and applied, never shown

  // A set shipped in "default.prefs": replaced by the shipped sets on the first run of a
  // version and by "Defaults". Every other set is the user's and is kept, whatever its name.
  bool stock = false;
};
