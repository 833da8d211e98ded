// The base of the four tone-mapping operator panels: the post-processing controls that every
// operator shares (Exposure, Dynamic Range, Black and White Point, Brightness, Contrast, the
// tone curve over the histogram of the tone-mapped image, Saturation, Color Contrast), the
// tone lookup the engine applies after the operator, and their "PostProcessing" JSON object.
//
// The tone curve has two frames, both rectangles in EV: the reference range (x from
// -(input max - input min) to 0, y -8..0) to which stored points are normalised, and the
// visible range, which Exposure and Dynamic Range move in y and Black and White Point in x.
// Widgets belong to the GUI thread; the engine's render task reads the values marked so.
#pragma once
#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/RenderSettings.h"
#include "engine/records/toneMappingRecords.h"
#include "engine/tonemap/mappingHistogram.h"
#include "engine/tonemap/toneLut.h"
#include "toolkit/Orx_Group.h"

class Fl_Widget;
class Orx_Button;
class Orx_Histogram_Display;
class Orx_Input_Slider;
class Orx_Scroll;
class OrxCollapseButton;
class OrxCurvePointLinkage;
class OrxCurves;
class OrxHistogramAxisScaling;
class Orx_Histogram;

// The number of frequency bands of the Compressor: the level count of the preview pyramid.
extern int frequencyBandCount;

class OrxMappingBase : public Orx_Group, public orx::MappingHistogramDisplay {
public:
  // A control's fixed settings; texts untranslated.
  struct ControlSpec {
    const char* label;
    const char* tooltip;
    double min, max, step, value;
  };

  // Builds the controls and ends with resetDefaults.
  OrxMappingBase(int X, int Y, int W, int H, const char* L = nullptr);
  ~OrxMappingBase() override;

  // The operator's own parameters or its Defaults changed.
  sigc::signal<void> signal_changed;
  // The user changed a post-processing control.
  sigc::signal<void> signal_post_processing_changed;

  // The merged image's EV range: the reference range's x becomes -(max - min)..0. A range
  // without width (a flat image) keeps the previous one.
  virtual void setInputRange(double min, double max);
  // Stores n in frequencyBandCount.
  virtual void setLevelCount(int n);
  // Keeps the scroll centred and reaching down to the bottom of the parent.
  void resize(int X, int Y, int W, int H) override;

  // Read by the engine on the render thread.
  double colorContrast() const;  // 0..10
  double saturation() const;     // 0..2
  // What the render passes read of the panel, the tone curve among it; copied on the GUI
  // thread (or under the toolkit lock) before a task.
  virtual orx::MappingSettings mappingSettings() const;
  // GUI thread, after a render measured it: shows the new mapping histogram over the
  // curve's visible x range and gives Black Point the range -5..blackMax and White Point
  // whiteMin..5.
  void showMappingHistogram(const std::shared_ptr<const orx::CellTable>& histogram, double blackMax,
                            double whiteMin) override;
  // The tone curve and the controls the tone lookup reads, as plain values.
  orx::ToneCurveState toneCurveValues() const;
  orx::ToneLutParams toneLutParams() const { return orx::toneLutParams(toneCurveValues()); }

  void resetDefaults();
  // Exposure and Dynamic Range take the limits of a fresh panel again: the Identity panel
  // ties them to the last input range, which must not reach the next project's values. The
  // module's reset runs it; a Defaults button keeps the limits of the images still open.
  void resetLimits();
  // The post-processing controls and the tone curve as a record, and a record applied:
  // each present value brought into its control's range (Black and White Point only into
  // their outer ends). Emits nothing.
  orx::PostProcessingRecord postProcessingRecord() const;
  void applyPostProcessing(const orx::PostProcessingRecord& record);
  // The operator's section as a record: its own parameters (Receptor and the Compressor)
  // and the post-processing; applying sets what the record holds. Emits nothing.
  virtual orx::OperatorRecord operatorRecord() const;
  virtual void applyOperatorRecord(const orx::OperatorRecord& record);
  // Appends "PostProcessing" to parent.
  void savePostProcessing(orx::json::Object& parent) const;
  // Reads parent[key]; false when absent or not an object. Values outside a control's
  // range are brought into it. Emits nothing.
  bool loadPostProcessing(const orx::json::Object& parent, const std::string& key);
  void setCurveCollapsed(bool collapsed);

  // Whether a control of the undo snapshot was changed since the last clear.
  bool postProcessingChanged() const;
  void clearPostProcessingChanged();

  // The slots of the controls, also run by the operator panels and the loader.
  void onExposureChanged(double v);
  void onDynamicRangeChanged(double v);
  void onBlackPointChanged(double v);
  void onWhitePointChanged(double v);
  void onSaturationChanged(double v);

  // The tone curve's visible range, in EV.
  struct Frame {
    double xmin, xmax, ymin, ymax;
  };
  Frame visibleRange() const;

  // Set by the Compressor panel when it loads a history state: its next snapshot is skipped.
  bool skipNextSnapshot = false;

  // Kept after each navigator render that measured them: the luminance range it normalises
  // by, the mapping histogram and the base curve (4097 bins over -span..0), and the tone
  // lookup it built from the curve (4097 bins over the curve's visible x range); null until
  // the first one.
  orx::MappingTables mappingTables;
  std::shared_ptr<const orx::CellTable> toneLut;

  Orx_Scroll* scroll;
  Orx_Group* pack;  // operator panels insert their own group at index 0
  Orx_Group* intensityGroup;
  Orx_Group* rowsBlock;
  Orx_Group* curveBlock;  // out of rowsBlock while collapsed
  Orx_Histogram_Display* histogramDisplay;
  OrxCurves* toneCurve;
  OrxHistogramAxisScaling* axisScaling;
  OrxCurvePointLinkage* pointLinkage;
  OrxCollapseButton* curveCollapse;
  Orx_Input_Slider* exposure;
  Orx_Input_Slider* dynamicRange;
  Orx_Input_Slider* blackPoint;
  Orx_Input_Slider* whitePoint;
  Orx_Input_Slider* brightness;
  Orx_Input_Slider* contrast;
  Orx_Input_Slider* saturationSlider;
  Orx_Input_Slider* colorContrastSlider;

protected:
  // Identity's Dynamic Range follows the input range's width (see orx::ToneCurveState).
  bool dynamicRangeFollowsInput = false;

  // An Orx_Input_Slider of 170 x 20 with its label at the right, alone or in a horizontal row
  // that starts 22 pixels in.
  static Orx_Input_Slider* makeControl(int X, int Y, const ControlSpec& spec);
  static Orx_Input_Slider* makeRow(int X, int Y, const ControlSpec& spec);
  // The operator's header above the scroll: dividers and the "Defaults" button, whose
  // tooltip names the operator. Subclass constructors call it once; `top` pixels above it
  // stay free for a bar of the operator's own.
  Orx_Button* buildHeader(const char* defaultsTooltip, int top = 0);
  // Gives the inputs of the panel's controls and of `more` one width, the widest any of them
  // needs to show each value of its range whole; the Black and White Points range over the
  // EV span an image can have. Never narrows them.
  void alignInputs(const std::vector<Orx_Input_Slider*>& more);
  // Sets input and slider of a control, without a signal.
  static void setValue(Orx_Input_Slider* control, double v);
  // min .. max for input and slider, widened to hold the value they show.
  static void setRange(Orx_Input_Slider* control, double min, double max);
  // `v` brought into the control's range.
  static double withinRange(const Orx_Input_Slider* control, double v);

private:
  void onCurveCollapseClicked(Fl_Widget*);
  void onAxisScalingChanged();
  void onPointLinkageChanged();
  void updateHistogramRange();
  void emitPostProcessingChanged() { signal_post_processing_changed.emit(); }

  double lastExposure_ = 0.0;
  double lastDynamicRange_ = 8.0;
  double lastBlackPoint_ = 0.0;
  double lastWhitePoint_ = 0.0;
  // The reference range's x ends; the curve editor starts with 0..1.
  double referenceXmin_ = 0.0;
  double referenceXmax_ = 1.0;
  // The display's copy of the last mapping histogram.
  std::unique_ptr<Orx_Histogram> shownHistogram_;
};
