// The mode panel of the "Separation" tab: each merged pixel comes from one source image.
// Holds one Orx_Separation_Layer per image with its separation limits, whose histogram band
// shows the intensity range it contributes; the exposure source (Auto, or Exif for camera
// raw input), the Exposure Transition Range that hides seams, the Separation Mask switch and
// the moving-object anchor with its opacity and noise suppression.
#pragma once
#include <vector>

#include "engine/RenderSettings.h"
#include "modules/OrxBlendingPanel.h"

class Orx_Button;
class Orx_Input_Slider;
class Orx_Light_Button;
class Orx_Separation_Layer;

class separationBlendingUI : public OrxBlendingPanel {
 public:
  separationBlendingUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~separationBlendingUI() override;

  // The anchor row, Anchor Image Opacity or Noise suppression changed.
  sigc::signal<void> signal_anchor_changed;

  // Wires the controls once; the module panel calls it.
  void connectSignals();
  Orx_Expose_Layer* createRow(const orx::Image& image) override;

  // Enables the controls for the number of rows.
  void updateControls();
  void setDefaults() override;
  // Every row included and deselected, no anchor or white-balance reference, exposures and
  // limits from the images' maxima; Exif chosen where it is usable.
  void resetRows();
  // Estimates the included rows' exposures from the chosen source (`moved`: the row whose
  // slider the user moved, preferred by the estimation; null for none), sets the histogram
  // and slider ranges to the merged range and arranges the bands.
  void recomputeExposures(const Orx_Expose_Layer* moved = nullptr);
  // Each included row's band: from the limit of the row below it in exposure order, lowered
  // by the transition range, up to its own limit; the lowest from the merged range's low
  // end, the highest up to its channel maximum. Equal exposures keep list order.
  void arrangeTransitionBands();
  void refresh() override;

  // The exposure source the shell sets with each parameter set: Auto only, or Exif allowed
  // too (camera raw input). Forcing Auto clears every anchor.
  void forceAutoExposure();
  void enableExif();
  bool exifAllowed() const { return exifAllowed_; }
  bool isAutoExposure() const;
  void selectAutoExposure();
  // Stays with Auto unless Exif is allowed and every image has a light value.
  void selectExifExposure();

  // Loaded or typed values: a value that is not finite is refused, others are brought into
  // the slider's range (Noise suppression to a whole number).
  double transitionRange() const;
  void setTransitionRange(double ev);
  double anchorOpacity() const;
  void setAnchorOpacity(double value);
  double noiseSuppression() const;
  void setNoiseSuppression(double value);
  bool separationMask() const;

  // A row's Anchor toggle; turning it on is refused under Auto exposure.
  bool isAnchor(const Orx_Expose_Layer* row) const;
  void setAnchor(Orx_Expose_Layer* row, bool on);
  // Keeps the given row as the only anchor when its toggle is on; the anchor sliders are
  // active while some row is the anchor.
  void onAnchorToggled(Orx_Expose_Layer* row);
  // The row's separation limits changed (by the user or the loader): recomputes with it as
  // the moved row.
  void onSeparationSliderMoved(Orx_Expose_Layer* row);

  // Converts a pixel's three log2 channel values of the row's image to the merged scale,
  // in place (orx::toMergedIntensity with this panel's exposure source).
  void toMergedIntensity(float v[3], const Orx_Expose_Layer* row, double referenceEv) const;
  // The Separation pass's copy of the rows, top first, and of the controls, taken on the GUI
  // thread before a render. A row's identity is the position of its image in `loadedImages`;
  // a row whose image is not among them is left out.
  orx::SeparationSettings separationSettings(const std::vector<orx::Image>& loadedImages) const;

  // Green relative EV range of the included rows; 0 without rows.
  float exposureMax = 0;
  float exposureMin = 0;
  float exposureSpan = 0;

  Orx_Button* defaultsButton;
  Orx_Light_Button* separationMaskButton;
  Orx_Input_Slider* transitionRangeSlider;
  Orx_Input_Slider* anchorOpacitySlider;
  Orx_Input_Slider* noiseSuppressionSlider;

 private:
  Orx_Separation_Layer* separationRow(int index) const;
  bool exifUsable() const;
  // Every Anchor off, active only under Exif, and the anchor sliders' state with them.
  void resetAnchors();
  void activateAnchorSliders();
  // Moves the other selected rows' limits by the user's latest move of `row`'s slider.
  void onSeparationSliderDragged(Orx_Expose_Layer* row);

  Orx_Group* toolbar_;
  bool exifAllowed_ = false;
  // The slider value that the last drag report of a row left, so that each report moves the
  // linked rows by its own step only.
  const Orx_Expose_Layer* draggedRow_ = nullptr;
  double lastReported_ = 0.0;
};
