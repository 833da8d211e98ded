// The Receptor operator's panel: an adaptive logarithmic mapping whose bias follows
// Compression and whose luminance exponent follows Brightness, above the post-processing.
#pragma once
#include "tonemap/OrxMappingBase.h"

class receptorMappingUI : public OrxMappingBase {
public:
  receptorMappingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals();
  // Compression 5, Brightness 5, Saturation 1 and the post-processing defaults.
  void onDefaults();

  // "Receptor": {"ToneMapping": {"Compression", "Brightness"}, "PostProcessing": ...}.
  orx::OperatorRecord operatorRecord() const override;
  void applyOperatorRecord(const orx::OperatorRecord& record) override;
  void saveSettings(orx::json::Object& parent) const;
  void loadSettings(const orx::json::Object& parent);

  // Read by the engine's Receptor kernel (each 0..10).
  double compressionValue() const;
  double brightnessValue() const;
  orx::MappingSettings mappingSettings() const override;

  Orx_Button* defaultsButton;
  Orx_Group* toneMappingGroup;
  Orx_Input_Slider* compression;
  Orx_Input_Slider* receptorBrightness;

private:
  void onParameterChanged(Orx_Input_Slider* control, double v);
};
