// What the two mode panels of the alignment module share beyond every mode panel's row list:
// the header with its Defaults button and the include reports of the rows.
#pragma once
#include <sigc++/signal.h>

#include "modules/OrxModePanel.h"

class Orx_Button;

// GUI thread only.
class OrxAlignmentPanel : public OrxModePanel {
 public:
  OrxAlignmentPanel(int X, int Y, int W, int H, const char* L = nullptr);

  sigc::signal<void> signal_alignment_changed;  // the shifts changed

  // Defaults (and the buttons a mode adds) are active only while there are rows.
  void updateButtons();

  Orx_Button* defaultsButton;

 protected:
  // Builds the header (0, 0; 416 x 40) with its divider and the Defaults button with its
  // tooltip.
  void buildHeader(const char* defaultsTip);
  // Builds the row list below the header.
  void buildList();
  // Include clicks report the include change, clicks report the selection.
  void connectRow(Orx_Image_Layer* row);
};
