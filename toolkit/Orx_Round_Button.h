// The round button with widget signals.
#pragma once
#include <FL/Fl_Round_Button.H>

#include "ButtonHandling.h"

// Takes the light-button handling, since the toolkit's round button derives from its light button.
class Orx_Round_Button : public orx::LightButtonHandling<Fl_Round_Button> {
public:
  Orx_Round_Button(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::LightButtonHandling<Fl_Round_Button>(X, Y, W, H, L) {}
};
