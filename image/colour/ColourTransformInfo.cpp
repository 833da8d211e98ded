#include "image/colour/ColourTransformInfo.h"

#include <cmath>
#include <vector>

namespace {

// A 16-bit input sample of a scaled channel: clamped to 0..65535, halves rounded up; a value
// that is not a number counts as 0.
cmsUInt16Number inputSample(float value) {
  const double v = value;
  if (!(v > 0.0)) return 0;
  if (v > 65535.0) return 65535;
  return cmsUInt16Number(std::floor(v + 0.5));
}

// What applyRow keeps between the two sides of the transform, per thread so that rows need
// no allocation once a thread has seen the widest.
struct RowScratch {
  std::vector<float> scales;
  std::vector<unsigned char> dark;  // floating point with no positive channel: gives 0
  std::vector<cmsUInt16Number> in, out;

  void fit(std::size_t n) {
    if (scales.size() >= n) return;
    scales.resize(n);
    dark.resize(n);
    in.resize(3 * n);
    out.resize(3 * n);
  }
};

}  // namespace

vigra::RGBValue<float> orx::ColourTransformInfo::apply(const vigra::RGBValue<float>& linear) const {
  vigra::RGBValue<float> pixel = linear;
  applyRow(&pixel, 1);
  return pixel;
}

cmsUInt16Number orx::ColourTransformInfo::integerInput(float linear) const {
  return inputSample(levels ? float(displayLevel(linear, *levels)) : linear);
}

void orx::ColourTransformInfo::applyRow(vigra::RGBValue<float>* pixels, int width) const {
  if (width <= 0) return;
  const std::size_t n = std::size_t(width);
  thread_local RowScratch scratch;
  scratch.fit(n);
  float* scales = scratch.scales.data();
  unsigned char* dark = scratch.dark.data();
  cmsUInt16Number* in = scratch.in.data();
  cmsUInt16Number* out = scratch.out.data();
  for (std::size_t x = 0; x < n; ++x) {
    vigra::RGBValue<float> linear = pixels[x];
    scales[x] = 1.0f;
    dark[x] = 0;
    if (!floatingPoint) {
      for (int c = 0; c < 3; ++c) in[3 * x + c] = integerInput(linear[c]);
      continue;
    }
    if (levels)
      for (int c = 0; c < 3; ++c) linear[c] = float(displayLevel(linear[c], *levels));
    float brightest = linear.green() > linear.red() ? linear.green() : linear.red();
    if (linear.blue() > brightest) brightest = linear.blue();
    if (!(brightest > 0.0f)) {
      dark[x] = 1;
      for (int c = 0; c < 3; ++c) in[3 * x + c] = 0;
      continue;
    }
    const float scale = float(32767.5 / double(brightest));
    scales[x] = scale;
    for (int c = 0; c < 3; ++c)
      in[3 * x + c] = inputSample(float(double(linear[c]) * double(scale)));
  }
  cmsDoTransform(transform, in, out, cmsUInt32Number(n));
  for (std::size_t x = 0; x < n; ++x) {
    const float scale = scales[x];
    const cmsUInt16Number* o = &out[3 * x];
    pixels[x] = dark[x] ? vigra::RGBValue<float>(0.0f)
                        : vigra::RGBValue<float>(o[0] / scale, o[1] / scale, o[2] / scale);
  }
}
