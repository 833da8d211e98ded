// The Simplex operator's panel: the luminance passes unchanged and every post-processing
// control is available; the fast first look at a scene.
#pragma once
#include "tonemap/OrxMappingBase.h"

class simplexMappingUI : public OrxMappingBase {
public:
  simplexMappingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals();
  void onDefaults();

  // "Simplex": {"PostProcessing": ...} in the module's section.
  void saveSettings(orx::json::Object& parent) const;
  void loadSettings(const orx::json::Object& parent);

  Orx_Button* defaultsButton;
};
