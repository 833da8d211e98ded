// The panorama switches under the navigator canvas: "360 Panorama", "Zenith" and "Nadir".
// They mirror the scene's panorama switches; the Navigator's slots set the flags on a click, and
// the flags' change signals set the switches back.
#pragma once
#include "toolkit/Orx_Group.h"

class Orx_Light_Button;

class OrxPSImageUI : public Orx_Group {
 public:
  OrxPSImageUI(int X, int Y, int W, int H, const char* L = nullptr);

  // Sets the "360 Panorama" switch (a value signal only on a change, never a click) and
  // activates "Zenith" and "Nadir" when on, deactivates them when off; their values stay.
  void setPanorama(bool on);

  Orx_Light_Button* panoramaSwitch;
  Orx_Light_Button* zenithSwitch;  // usable only while panoramaSwitch is on
  Orx_Light_Button* nadirSwitch;
};
