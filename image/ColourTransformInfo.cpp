#include "ColourTransformInfo.h"

#include <cmath>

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
  float scale = 1.0f;
  if (floatingPoint) {
    float brightest = linear.green() > linear.red() ? linear.green() : linear.red();
    if (linear.blue() > brightest) brightest = linear.blue();
    if (!(brightest > 0.0f)) return vigra::RGBValue<float>(0.0f);
    scale = float(32767.5 / double(brightest));
  }
  cmsUInt16Number in[3], out[3];
  for (int c = 0; c < 3; ++c) in[c] = inputSample(float(double(linear[c]) * double(scale)));
  cmsDoTransform(transform, in, out, 1);
  return vigra::RGBValue<float>(out[0] / scale, out[1] / scale, out[2] / scale);
}
