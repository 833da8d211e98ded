// What the exports need of colour management: one 16-bit RGB transform, how linear values
// far above its 16-bit range are carried through it for floating-point outputs, and the
// display's black and white levels that integer outputs are mapped between before it.
#pragma once
#include <lcms2.h>
#include <vigra/rgbvalue.hxx>

#include <optional>

#include "base/displayLevels.h"

namespace orx {

// Built and freed by the caller; the exports only read it. Several threads may apply the one
// transform at once: Little CMS's cmsDoTransform is reentrant.
struct ColourTransformInfo {
  ColourTransformInfo() = default;
  ColourTransformInfo(cmsHTRANSFORM t, bool floating,
                      std::optional<DisplayLevels> shown = std::nullopt,
                      bool independent = false)
      : transform(t), floatingPoint(floating), levels(shown), channelsIndependent(independent) {}

  // TYPE_RGB_16 on both sides; not owned, never null for an export.
  cmsHTRANSFORM transform = nullptr;
  // The output's samples are floating point (RGBE, OpenEXR, floating-point TIFF): each pixel
  // passes the transform with its brightest channel at the middle of the 16-bit range and is
  // scaled back, so values above 65535 keep their size. Otherwise linear values are taken on
  // the 0..65535 scale and anything brighter is clipped before the transform.
  bool floatingPoint = false;
  // Set for integer outputs that show what the display shows: each linear channel becomes
  // its displayLevel (0..65535) before the transform, as in the display lookup, so the
  // display's black reaches the output's code 0 and its white the top code. Unset: linear
  // values as they are. Not combined with floatingPoint.
  std::optional<DisplayLevels> levels;
  // The transform works on each channel alone (orx::channelsIndependent): integer outputs may
  // then take its results from one table per channel instead of a pass per pixel.
  bool channelsIndependent = false;

  // The transformed pixel of one linear pixel, on the same scale (with `levels`, on the
  // 0..65535 scale of the levels). With floatingPoint, a pixel whose brightest channel is 0
  // (or not a positive number) gives 0.
  vigra::RGBValue<float> apply(const vigra::RGBValue<float>& linear) const;

  // apply() on each of `width` pixels in place, with one pass of the transform for the row.
  // Any thread; the scratch rows are the thread's own and kept for its next row.
  void applyRow(vigra::RGBValue<float>* pixels, int width) const;

  // For outputs that are not floatingPoint: the transform's 16-bit input sample of one linear
  // channel (its displayLevel with `levels`, clipped to 0..65535, halves rounded up, not a
  // number giving 0). apply() returns each transformed sample o as float(o).
  cmsUInt16Number integerInput(float linear) const;
};

}  // namespace orx
