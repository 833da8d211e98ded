// Colour transforms between device profiles whose input or output side works on linear
// light. A Little CMS 2 transform is sealed once made, so its tone curves cannot be
// straightened afterwards: the linear side is instead built from a copy of the profile
// with identity tone curves (same colorants, white point and adaptation).
#pragma once
#include "image/colour/colourHandles.h"

namespace orx {

// What to build. Profiles are only read; the transform keeps no reference to them.
struct TransformSpec {
  cmsHPROFILE input = nullptr;
  cmsUInt32Number inputFormat = TYPE_RGB_16;
  cmsHPROFILE output = nullptr;
  cmsUInt32Number outputFormat = TYPE_RGB_16;
  cmsUInt32Number intent = INTENT_RELATIVE_COLORIMETRIC;
  cmsUInt32Number flags = 0;
  // The transform takes linear values: the input profile's tone curves count as identity.
  bool linearizeInput = false;
  // The transform returns linear values of the output space.
  bool linearizeOutput = false;
};

// The matrix-shaper part of `profile` with identity tone curves; null when the profile
// is not a matrix-shaper RGB profile (isMatrixShaperRgb), which has no such part.
Profile linearProfileCopy(cmsHPROFILE profile);
// The matrix-shaper part of `profile` with `curve` on all three channels and the
// description `description`; null as for linearProfileCopy.
Profile profileCopyWithCurve(cmsHPROFILE profile, const cmsToneCurve* curve,
                             const char* description);
// The sRGB tone curve (IEC 61966-2-1) as a parametric curve.
ToneCurve srgbToneCurve();
// True for a matrix-shaper RGB profile whose three tone curves are all the identity.
bool hasLinearToneCurves(cmsHPROFILE profile);

// The transform of `spec`; null when Little CMS cannot make it or a side to be made
// linear is not a matrix-shaper RGB profile.
Transform createTransform(const TransformSpec& spec);

// True when the transform of `spec` works on each channel alone, so that a table per channel
// gives exactly its results: 16-bit RGB on both sides, relative colorimetric without flags
// that add stages, and two matrix-shaper RGB profiles (no lookup-table tags, which Little CMS
// would take instead) of the same version with the very same colorants, white point and
// adaptation. Their matrices then cancel, and Little CMS drops the product as the identity,
// leaving the tone curves. False whenever that is not certain.
bool channelsIndependent(const TransformSpec& spec);

// The display transform: three linear 16-bit values in (0..65535 for 0..1 of the input
// colour space), three display-encoded 16-bit values out, relative colorimetric. It is
// exact (no precalculated lookup, which loses the shadows of linear input) and keeps no
// one-pixel cache, so many threads may run it on single pixels at once.
Transform createDisplayTransform(cmsHPROFILE inputProfile, cmsHPROFILE displayProfile);

// True when each output channel of createDisplayTransform(inputProfile, displayProfile) is
// a monotone function of each input channel: both profiles link as matrix-shapers (no
// lookup-table tags), so that Little CMS runs the linear input through one matrix (the
// adjacent ones multiplied) and the display's reversed tone curves, which rise or fall
// without turning back. A channel's output then lies between its values at the lowest and
// highest levels of the other channels. False whenever that is not certain.
bool displayChannelsMonotone(cmsHPROFILE inputProfile, cmsHPROFILE displayProfile);

}  // namespace orx
