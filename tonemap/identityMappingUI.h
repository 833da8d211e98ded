// The Identity operator's panel: the luminance passes unchanged, the output range spans the
// image's whole input range, and only Exposure (an upward shift) can be changed.
#pragma once
#include "tonemap/OrxMappingBase.h"

class identityMappingUI : public OrxMappingBase {
public:
  identityMappingUI(int X, int Y, int W, int H, const char* L = nullptr);

  // Once, by the module panel: the Defaults button and the controls left active.
  void connectSignals();
  void onDefaults();
  // Ties Exposure's range (0..r) and Dynamic Range (r) to the input range's width r, then
  // sets the curve's reference range; a range without width keeps the previous one.
  void setInputRange(double min, double max) override;

  // "Identity": {"PostProcessing": ...} in the module's section.
  void saveSettings(orx::json::Object& parent) const;
  void loadSettings(const orx::json::Object& parent);

  Orx_Button* defaultsButton;
};
