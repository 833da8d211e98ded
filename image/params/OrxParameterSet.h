// One parameter set: the input, output and display devices of a working environment, as
// the controls of a three-page panel, and the record of what it holds, which copies and
// readers of a set use instead of its controls. GUI thread only.
#pragma once
#include "toolkit/Orx_Group.h"

class Fl_Widget;
class Orx_Check_Button;
class Orx_Choice;
class Orx_Counter;
class Orx_Output;
class Orx_Tabs;

// What a set holds apart from its name: positions in the shared item lists and values.
// List positions are those of the lists the set's choices point at (the colour spaces of
// orx::iccProfiles(), the TRC list with "none" and "(i) linear" first, the format tables).
struct ParameterSetValues {
  int inputFormat = 0;
  int inputColourSpace = 0;
  int inputTrc = 0;
  int outputFormat = 0;
  int outputColourSpace = 0;
  int outputTrc = 0;
  int displayColourSpace = 0;
  bool preserveEmbeddedProfile = true;
  bool preserveInputProfile = true;
  bool systemDisplayProfile = true;
  double minResponse[3] = {0.01, 0.01, 0.01};  // red, green, blue; fractions of full scale
  double maxResponse[3] = {0.9, 0.9, 0.9};
  double outputDynamicRange = 7;   // EV
  double displayDynamicRange = 7;  // EV
  bool stock = false;              // see OrxParameterSet::stock
};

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

  ParameterSetValues values() const;
  // Sets the controls; the choices must point at the lists the positions refer to.
  void setValues(const ParameterSetValues& v);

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
