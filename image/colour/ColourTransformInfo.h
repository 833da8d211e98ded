// What the exports need of colour management: one 16-bit RGB transform, and how linear values
// far above its 16-bit range are carried through it for floating-point outputs.
#pragma once
#include <lcms2.h>
#include <vigra/rgbvalue.hxx>

namespace orx {

// Built and freed by the caller; the exports only read it. Several threads may apply the one
// transform at once: Little CMS's cmsDoTransform is reentrant.
struct ColourTransformInfo {
  // TYPE_RGB_16 on both sides; not owned, never null for an export.
  cmsHTRANSFORM transform = nullptr;
  // The output's samples are floating point (RGBE, OpenEXR, floating-point TIFF): each pixel
  // passes the transform with its brightest channel at the middle of the 16-bit range and is
  // scaled back, so values above 65535 keep their size. Otherwise linear values are taken on
  // the 0..65535 scale and anything brighter is clipped before the transform.
  bool floatingPoint = false;

  // The transformed pixel of one linear pixel, on the same scale. With floatingPoint, a pixel
  // whose brightest channel is 0 (or not a positive number) gives 0.
  vigra::RGBValue<float> apply(const vigra::RGBValue<float>& linear) const;

  // apply() on each of `width` pixels in place, with one pass of the transform for the row.
  void applyRow(vigra::RGBValue<float>* pixels, int width) const;
};

}  // namespace orx
