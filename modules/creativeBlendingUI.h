// The mode panel of the "Creative" tab: the sources are merged in the gradient domain, each
// pixel weighted by its intensity, saturation and contrast through three curves drawn over
// the merged histogram, and by its row's weighting curve. The panel samples the curves into
// tables that a render takes with its snapshot.
#pragma once
#include <memory>
#include <vector>

#include "engine/RenderSettings.h"
#include "modules/OrxBlendingPanel.h"

class OrxCurves;
class Orx_Button;
class Orx_Choice;
class Orx_Tabs;
class TH1D;

// GUI thread only; renders read the tables through creativeSettings' snapshot.
class creativeBlendingUI : public OrxBlendingPanel {
 public:
  creativeBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~creativeBlendingUI() override;

  // Wires the controls once and builds the three tables; the module panel calls it.
  void connectSignals();
  Orx_Expose_Layer* createRow(const orx::Image& image) override;

  // Enables the controls for the number of rows.
  void updateControls();
  // "Constant", "Linear", flat panel curves, the row defaults; then every table anew.
  void setDefaults() override;
  // Every row included on a linear axis over its image's range, exposure 0, no WB Ref.; the
  // preset curves; the Intensity curve over the included rows' ranges.
  void resetRows();
  // The preset curves and the Intensity table, when some row is included.
  void refresh() override;
  void applyPresetCurves();
  void applyHistogramScaling();
  // Replace the tables by fresh samples of their curves: Intensity over the pad's x range,
  // Saturation and Contrast over 0 .. 3, in bins about as wide as the merged histogram's.
  void rebuildIntensityWeights();
  void rebuildSaturationWeights();
  void rebuildContrastWeights();
  void rebuildAllWeights();

  // 0 Intensity, 1 Saturation, 2 Contrast.
  int curveTab() const;
  // Shows the tab (other values: nothing); the shown curve follows only showCurveOfTab.
  void setCurveTab(int tab);
  void showCurveOfTab();

  int presetCurveIndex() const;
  void setPresetCurveIndex(int index);
  int histogramScalingIndex() const;
  void setHistogramScalingIndex(int index);
  OrxCurves* intensityCurve() const { return intensityCurve_; }
  OrxCurves* saturationCurve() const { return saturationCurve_; }
  OrxCurves* contrastCurve() const { return contrastCurve_; }

  // The rows (identity as in OrxBlendingPanel::identityOf; absent images left out), their
  // weight tables copied, and the three tables.
  orx::CreativeSettings creativeSettings(const std::vector<orx::Image>& loadedImages) const;

  Orx_Button* defaultsButton;
  Orx_Choice* presetChoice;
  Orx_Choice* histogramScalingChoice;
  Orx_Tabs* curveTabs;
  Orx_Group* intensityTab;
  Orx_Group* saturationTab;
  Orx_Group* contrastTab;

  // Replaced whole by each rebuild; a render holding the old one keeps it alive.
  std::shared_ptr<const orx::CellTable> intensityWeights;
  std::shared_ptr<const orx::CellTable> saturationWeights;
  std::shared_ptr<const orx::CellTable> contrastWeights;

 protected:
  // The Creative merge takes no white balance from the reference.
  void matchWhiteBalanceToReference() override {}

 private:
  // The curve sampled over [x0, x1].
  std::shared_ptr<const orx::CellTable> sampledTable(const OrxCurves& curve, double x0,
                                                     double x1) const;

  Orx_Group* toolbar_;
  OrxCurves* intensityCurve_;
  OrxCurves* saturationCurve_;
  OrxCurves* contrastCurve_;
};
