// The small switch of two round radio buttons behind a caption that plot owners place
// beside a histogram or a curve: the axis-scaling and the point-linkage switch.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"

class Orx_Box;
class Orx_Round_Button;

// A horizontal pack (start margin 10) of the caption and the two buttons, all as high as
// the pair and with label size 10, which a pair 12 high shows whole; the first button starts
// on. A click on either button emits signal_changed; the buttons' value setters do not.
// Texts are translated by the caller. GUI thread only.
class OrxRadioPair : public Orx_Group {
public:
  sigc::signal<void> signal_changed;

protected:
  OrxRadioPair(int X, int Y, int W, int H, const char* caption, const char* first,
               const char* second);

  Orx_Round_Button* firstButton = nullptr;
  Orx_Round_Button* secondButton = nullptr;

  // Both off, then the first (which = 0), the second (which = 1) or neither on.
  void switchOn(int which);
};
