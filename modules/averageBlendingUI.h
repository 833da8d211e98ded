// The mode panel of the "Average" tab: the merged image is a weighted sum of the included
// images. Holds one Orx_Average_Layer per image with its relative exposure and weighting
// curve, the exposure source (Auto or Exif), the Color+ switch and the preset rule for the
// weighting curves, and shows the merged preview's statistics.
#pragma once
#include <vector>

#include "engine/RenderSettings.h"
#include "engine/blend/weightTable.h"  // presetCurveNumbers
#include "modules/OrxBlendingPanel.h"

class Orx_Button;
class Orx_Choice;
class Orx_Light_Button;

class averageBlendingUI : public OrxBlendingPanel {
 public:
  averageBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~averageBlendingUI() override;

  // Wires the controls once; the module panel calls it.
  void connectSignals();
  Orx_Expose_Layer* createRow(const orx::Image& image) override;

  // Enables the controls for the number of rows.
  void updateControls();
  void setDefaults() override;
  // Every row included, no white-balance reference, exposures and limits from the images'
  // maxima, then the preset curves.
  void resetRows();
  // Estimates the included rows' exposures from the chosen source; `preferred` is the
  // reference of the Auto matching (null: the first included row).
  void recomputeExposures(const Orx_Expose_Layer* preferred = nullptr);
  void refresh() override;
  void applyPresetCurves();

  // The Average pass's copy of the rows, top first, and of Color+, taken on the GUI thread
  // before a render. A row's identity is the position of its image in `loadedImages`; a row
  // whose image is not among them is left out.
  orx::AverageSettings averageSettings(const std::vector<orx::Image>& loadedImages) const;

  bool isAutoExposure() const;
  void selectAutoExposure();
  void selectExifExposure();
  int colorPlus() const;
  void setColorPlus(int on);
  int presetCurveIndex() const;
  void setPresetCurveIndex(int index);

  // Green relative EV range of the included rows; 0 without rows.
  float exposureMax = 0;
  float exposureMin = 0;
  float exposureSpan = 0;

  Orx_Button* defaultsButton;
  Orx_Light_Button* colorPlusButton;
  Orx_Choice* presetChoice;

 private:
  void recomputeAll();  // with no preferred row

  Orx_Group* toolbar_;
};
