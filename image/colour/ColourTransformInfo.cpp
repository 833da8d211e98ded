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

}  // namespace

vigra::RGBValue<float> orx::ColourTransformInfo::apply(const vigra::RGBValue<float>& linear) const {
  vigra::RGBValue<float> pixel = linear;
  applyRow(&pixel, 1);
  return pixel;
}

void orx::ColourTransformInfo::applyRow(vigra::RGBValue<float>* pixels, int width) const {
  const std::size_t n = std::size_t(width > 0 ? width : 0);
  std::vector<float> scales(n, 1.0f);
  std::vector<unsigned char> dark(n, 0);  // floating point with no positive channel: gives 0
  std::vector<cmsUInt16Number> in(3 * n, 0), out(3 * n, 0);
  for (std::size_t x = 0; x < n; ++x) {
    vigra::RGBValue<float> linear = pixels[x];
    if (levels)
      for (int c = 0; c < 3; ++c) linear[c] = float(displayLevel(linear[c], *levels));
    float scale = 1.0f;
    if (floatingPoint) {
      float brightest = linear.green() > linear.red() ? linear.green() : linear.red();
      if (linear.blue() > brightest) brightest = linear.blue();
      if (!(brightest > 0.0f)) {
        dark[x] = 1;
        continue;
      }
      scale = float(32767.5 / double(brightest));
    }
    scales[x] = scale;
    for (int c = 0; c < 3; ++c)
      in[3 * x + c] = inputSample(float(double(linear[c]) * double(scale)));
  }
  if (n > 0) cmsDoTransform(transform, in.data(), out.data(), cmsUInt32Number(n));
  for (std::size_t x = 0; x < n; ++x) {
    const float scale = scales[x];
    const cmsUInt16Number* o = &out[3 * x];
    pixels[x] = dark[x] ? vigra::RGBValue<float>(0.0f)
                        : vigra::RGBValue<float>(o[0] / scale, o[1] / scale, o[2] / scale);
  }
}
