/*
 * Builds the panorama switch row and keeps its two dependent switches in step with the main one.
 * The constructor creates the three buttons in a nested group and leaves "Zenith" and "Nadir"
 * inactive. setPanorama later sets the main switch and enables or disables the other two to match
 * it. No callbacks are connected here; the buttons are reached through the public pointers.
 */
#include "views/OrxPSImageUI.h"

#include "toolkit/Orx_Light_Button.h"
#include "base/i18n.h"

namespace {

// Gives the three switches one shared look: a tooltip, a selection colour, a label centred inside
// the box, and 12-point labels.
void styleSwitch(Orx_Light_Button* o, const char* tip) {
  o->tooltip(tip);
  o->selection_color(Fl_Color(3));
  o->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
  o->labelsize(12);
}

}  // namespace

OrxPSImageUI::OrxPSImageUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(X, Y, W, H, L) {
  direction = 1;
  spacing = 5;
  { Orx_Group* o = new Orx_Group(X + 5, Y + 170, 235, 20);
    o->direction = 2;
    o->spacing = 5;
    { panoramaSwitch = new Orx_Light_Button(X + 5, Y + 170, 110, 20, _("360 Panorama"));
      styleSwitch(panoramaSwitch,
                  _("Activate this switch if your image is a 360 degree panorama. Note: Only "
                    "panoramas in the so called 'equirectangular' format are supported."));
    } // Orx_Light_Button* panoramaSwitch
    { zenithSwitch = new Orx_Light_Button(X + 120, Y + 170, 60, 20, _("Zenith"));
      styleSwitch(zenithSwitch, _("Activate this switch if your panorama has a zenith."));
      // Starts inactive because the panorama switch starts off; only setPanorama activates it.
      zenithSwitch->deactivate();
    } // Orx_Light_Button* zenithSwitch
    { nadirSwitch = new Orx_Light_Button(X + 185, Y + 170, 55, 20, _("Nadir"));
      styleSwitch(nadirSwitch, _("Activate this switch if your panorama has a nadir."));
      nadirSwitch->deactivate();
    } // Orx_Light_Button* nadirSwitch
    o->end();
  } // Orx_Group* o
  end();
  layout();
}

void OrxPSImageUI::setPanorama(bool on) {
  panoramaSwitch->value(on ? 1 : 0);
  for (Orx_Light_Button* o : {zenithSwitch, nadirSwitch}) {
    if (on)
      o->activate();
    else
      o->deactivate();
  }
}
