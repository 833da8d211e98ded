/*
 * Rebuilds the tone-mapping part of a render's settings from a stored record by replaying what
 * freshly reset operator panels do with it. Each optional value in the record is clamped into its
 * control's range and applied in the panels' order; absent values keep the reset state.
 * PostProcessing models the post-processing controls and the tone curve. It keeps the last
 * exposure and dynamic range it applied, so each new value moves the curve's visible frame by the
 * difference. Block models one Compressor parameter block whose curve points follow its slider.
 * toneFromRecord picks the operator by name, fills only the active operator's settings and turns
 * the Compressor's three blocks into band tables.
 */
#include "engine/tonemap/toneFromRecord.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "base/curveFrame.h"
#include "base/curveSpline.h"
#include "engine/tonemap/compressorBands.h"

namespace orx {

namespace {

using Points = CurvePoints;

// A control's value brought into its range, as the panels apply a stored one.
double within(double v, double a, double b) {
  // The ends may come in either order, since they are sorted first: within(12, 10, 0) gives
  // min(max(12, 0), 10) = 10.
  return std::min(std::max(v, std::min(a, b)), std::max(a, b));
}

// The post-processing controls and the tone curve of an operator panel, as a reset panel
// holds them.
struct PostProcessing {
  explicit PostProcessing(bool followsInput) : followsInput(followsInput) {
    // Built, then reset with the module: the second reset starts from the reference frame.
    resetCurve();
    resetCurve();
  }

  // This runs from the constructor body, after every member initializer, so the reference bounds
  // already hold 0 and 1. The y ends are -8 and 0 from toneLut.h.
  void resetCurve() {
    curve.setPreset(2);
    curve.setUserRange({referenceXmin, toneReferenceYmin, referenceXmax, toneReferenceYmax});
  }

  // Both y ends shift by the change since the last exposure, so the frame keeps its height. For
  // example, going from 0 to 1.5 raises ymin and ymax by 1.5 each.
  void exposureTo(double v) {
    const double d = v - lastExposure;
    lastExposure = v;
    curve.setYRange(curve.pad.ymin + d, curve.pad.ymax + d);
  }
  // Only ymin moves, so a larger range makes the frame taller. For example, going from the initial
  // 8 to 10 lowers ymin by 2 and leaves ymax where it is. A value of 8 on the first call changes
  // nothing.
  void dynamicRangeTo(double v) {
    const double d = v - lastDynamicRange;
    lastDynamicRange = v;
    curve.setYRange(curve.pad.ymin - d, curve.pad.ymax);
  }

  // Exposure and dynamic range move the frame before any stored points replace the curve's own
  // points. The linkage kind is applied after the points.
  void apply(const PostProcessingRecord& r) {
    using R = ToneMappingRanges;
    if (r.exposure) exposureTo(within(*r.exposure, R::exposureLow, R::exposureHigh));
    if (r.dynamicRange)
      dynamicRangeTo(within(*r.dynamicRange, R::dynamicRangeLow, R::dynamicRangeHigh));
    if (r.brightness) brightness = within(*r.brightness, -R::toneLimit, R::toneLimit);
    if (r.contrast) contrast = within(*r.contrast, -R::toneLimit, R::toneLimit);
    if (r.curve) curve.setStoredPoints(*r.curve);
    if (r.curveLinkage) curve.kind = *r.curveLinkage;
    if (r.curveCollapsed) collapsed = *r.curveCollapsed;
    if (r.saturation) saturation = within(*r.saturation, 0.0, R::saturationHigh);
  }

  // The reference is always the fixed reset frame. The dynamic range is the one last applied, and
  // rerangeToneCurve measures its own change from it.
  ToneCurveState toneCurve() const {
    ToneCurveState c;
    c.points = curve.points;
    c.kind = curve.kind;
    c.reference = {referenceXmin, toneReferenceYmin, referenceXmax, toneReferenceYmax};
    c.visible = curve.pad;
    c.collapsed = collapsed;
    c.brightness = brightness;
    c.contrast = contrast;
    c.dynamicRangeFollowsInput = followsInput;
    c.dynamicRange = lastDynamicRange;
    return c;
  }

  bool followsInput;
  CurveEditorModel curve;
  double referenceXmin = 0.0, referenceXmax = 1.0;
  // These are the values last applied to the frame; the next call moves the frame by the
  // difference from them.
  double lastExposure = 0.0, lastDynamicRange = 8.0;
  double brightness = 0.0, contrast = 0.0;
  bool collapsed = false;
  double saturation = panelDefaults::saturation;
};

// One of the Compressor's parameter blocks as its reset leaves it: collapsed, the curve flat
// at the slider's value over its range.
struct Block {
  // Each pass sets every point's y to value, so the curve is flat whichever order preset and range
  // take. slider and lastValue start at value, so a later sliderTo moves the points only by its
  // change.
  Block(double low, double high, double value, bool valueAfterPreset) : low(low), high(high) {
    const CurveFrame range{0.0, low, 1.0, high};
    // Built, then reset with the module.
    for (int reset = 0; reset < 2; ++reset) {
      if (valueAfterPreset) {
        curve.setPreset(1);
        curve.setUserRange(range);
      } else {
        curve.setUserRange(range);
        curve.setPreset(1);
      }
      Points points = curve.points;
      for (auto& p : points) p.second = value;
      curve.setPoints(std::move(points), false);
    }
    slider = lastValue = value;
  }

  // The points move with the slider, held in its range.
  void sliderTo(double v) {
    slider = v;
    const double d = v - lastValue;
    lastValue = v;
    Points points = curve.points;
    // Every point moves by the same d and is then clamped on its own. For example, with high 1.5,
    // points at 0 and 1 moved by +1 become 1 and 1.5.
    for (auto& p : points) p.second = std::clamp(p.second + d, low, high);
    curve.setPoints(std::move(points), false);
  }

  // Smoothing takes its mode after its curve.
  void apply(const CompressorBlockRecord& r, bool modeLast) {
    // The slider is set first, so a stored curve given in the same record replaces the points the
    // slider moved.
    if (r.value) sliderTo(within(*r.value, low, high));
    if (!modeLast && r.collapsed) collapsed = *r.collapsed;
    if (r.curve) curve.setStoredPoints(*r.curve);
    if (r.curveLinkage) curve.kind = *r.curveLinkage;
    if (modeLast && r.collapsed) collapsed = *r.collapsed;
  }

  // The slider, the mode, the points, the kind and the visible frame together are what bandValues
  // reads.
  BandCurve band() const { return {slider, collapsed, curve.points, curve.kind, curve.pad}; }

  double low, high;
  double slider = 0.0, lastValue = 0.0;
  bool collapsed = true;
  CurveEditorModel curve;
};

// The position of each name is its operator number, and it must keep the order of the sections
// array below. A name matches only exactly.
const char* const operatorNames[] = {"Identity", "Simplex", "Receptor", "Compressor"};

}  // namespace

ToneChoice toneFromRecord(const ToneMappingRecord& record, int levelCount,
                          double displayDynamicRange) {
  using R = ToneMappingRanges;
  ToneChoice choice;
  // An active name outside this list leaves ToneChoice's default operator.
  for (int op = 0; op < 4; ++op)
    if (record.active == operatorNames[op]) choice.toneOperator = op;
  choice.luminancePyramidMode = choice.toneOperator == compressorOperator ? 3 : 1;

  const std::optional<OperatorRecord>* const sections[] = {&record.identity, &record.simplex,
                                                           &record.receptor, &record.compressor};
  const std::optional<OperatorRecord>& section = *sections[choice.toneOperator];
  // Only the Identity operator's dynamic range follows the input range later.
  PostProcessing post(choice.toneOperator == identityOperator);
  // The parameter set's display range reaches every panel as the project opens, unchecked.
  post.dynamicRangeTo(displayDynamicRange);

  MappingSettings& m = choice.mapping;
  // Receptor values are read only when Receptor is the active operator and its section exists.
  if (section && choice.toneOperator == receptorOperator && section->receptor) {
    const ReceptorRecord& r = *section->receptor;
    if (r.compression) m.compression = within(*r.compression, 0.0, R::receptorHigh);
    if (r.brightness) m.brightness = within(*r.brightness, 0.0, R::receptorHigh);
  }
  // The blocks are built even without a section, so the Compressor always gets band tables. Both
  // contrast blocks start flat at 0, and smoothing starts at its high end.
  if (choice.toneOperator == compressorOperator) {
    Block global(-R::contrastLimit, R::contrastLimit, 0.0, false);
    Block local(-R::contrastLimit, R::contrastLimit, 0.0, false);
    Block smoothing(R::smoothingLow, R::smoothingHigh, R::smoothingHigh, true);
    if (section && section->compressor) {
      const CompressorToneRecord& t = *section->compressor;
      global.apply(t.globalContrast, false);
      local.apply(t.localContrast, false);
      if (t.colorContrast) m.colorContrast = within(*t.colorContrast, 0.0, R::colorContrastHigh);
      smoothing.apply(t.smoothing, true);
    }
    // Each block is sampled over levelCount bands. The sweeps also take the smoothing slider
    // itself.
    m.compressor.gains = bandGains(bandValues(global.band(), levelCount));
    m.compressor.factors = bandFactors(bandValues(local.band(), levelCount));
    m.compressor.sweeps = bandSweeps(bandValues(smoothing.band(), levelCount), smoothing.slider);
    m.compressor.poles = std::make_shared<PoleTable>();
    m.compressor.measurePoles = false;
  }
  // Post-processing comes last, after the display range, so a stored dynamic range moves the frame
  // on from displayDynamicRange. Operators other than Receptor and Compressor get only saturation
  // and the tone curve from here.
  if (section && section->postProcessing) post.apply(*section->postProcessing);
  m.saturation = post.saturation;
  m.toneCurve = post.toneCurve();
  return choice;
}

}  // namespace orx
