/*
 * Builds Little CMS profiles and transforms and tests their properties. The builders make linear
 * or re-curved copies of matrix-shaper RGB profiles and turn a TransformSpec into an owned
 * transform, using such a copy on any side that is to be made linear. The tests decide from
 * profile tags alone whether a transform is channel-independent or whether the display's curves
 * are monotonic. Each builder returns a null handle on failure, and callers treat null as "not
 * available".
 */
#include "image/colour/colourTransforms.h"

#include "image/colour/iccProfiles.h"

namespace orx {

namespace {

void copyTag(cmsHPROFILE from, cmsHPROFILE to, cmsTagSignature tag) {
  // A tag the source lacks is skipped silently, so the copy simply lacks it too.
  if (const void* data = cmsReadTag(from, tag)) cmsWriteTag(to, tag, data);
}

// `profile` itself, or its linear copy (kept alive in `copy`) when `linearize` is set.
cmsHPROFILE sideProfile(cmsHPROFILE profile, bool linearize, Profile& copy) {
  if (!linearize) return profile;
  copy = linearProfileCopy(profile);
  return copy.get();
}

// The matrix-shaper part of `profile` with `curve` on all three channels.
Profile copyWithCurve(cmsHPROFILE profile, const cmsToneCurve* curve) {
  // Only matrix-shaper RGB profiles can be rebuilt from colorants and curves, so every other
  // profile gives null.
  if (!profile || !curve || !isMatrixShaperRgb(profile)) return nullptr;
  // An empty profile that receives its header fields and tags one by one below.
  Profile copy(cmsCreateProfilePlaceholder(nullptr));
  if (!copy) return nullptr;
  // The same version makes Little CMS read the white point tags the same way.
  cmsSetEncodedICCversion(copy.get(), cmsGetEncodedICCversion(profile));
  cmsSetDeviceClass(copy.get(), cmsSigDisplayClass);
  cmsSetColorSpace(copy.get(), cmsSigRgbData);
  cmsSetPCS(copy.get(), cmsSigXYZData);
  for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag,
                              cmsSigMediaWhitePointTag, cmsSigChromaticAdaptationTag,
                              cmsSigProfileDescriptionTag})
    copyTag(profile, copy.get(), tag);
  for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag})
    if (!cmsWriteTag(copy.get(), tag, curve)) return nullptr;
  return copy;
}

}  // namespace

Profile linearProfileCopy(cmsHPROFILE profile) {
  const ToneCurve identity(cmsBuildGamma(nullptr, 1.0));
  // A gamma of 1.0 is the identity, so the copy keeps the primaries and white point but takes
  // linear input.
  return copyWithCurve(profile, identity.get());
}

Profile profileCopyWithCurve(cmsHPROFILE profile, const cmsToneCurve* curve,
                             const char* description) {
  Profile copy = copyWithCurve(profile, curve);
  if (!copy) return nullptr;
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  // Overwrites the description copied from the source; the text is freed on both paths.
  const bool written = text && cmsMLUsetASCII(text, "en", "US", description) &&
                       cmsWriteTag(copy.get(), cmsSigProfileDescriptionTag, text);
  if (text) cmsMLUfree(text);
  return written ? std::move(copy) : nullptr;
}

ToneCurve srgbToneCurve() {
  // Y = (aX + b)^g for X >= d, else cX
  const cmsFloat64Number srgb[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
  // Parametric type 4 has five parameters: below X = 0.04045 the curve is X / 12.92, above it ((X
  // + 0.055) / 1.055)^2.4.
  return ToneCurve(cmsBuildParametricToneCurve(nullptr, 4, srgb));
}

bool hasLinearToneCurves(cmsHPROFILE profile) {
  if (!profile || !isMatrixShaperRgb(profile)) return false;
  for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile, tag));
    // A missing curve counts as not linear.
    if (!curve || !cmsIsToneCurveLinear(curve)) return false;
  }
  return true;
}

Transform createTransform(const TransformSpec& spec) {
  if (!spec.input || !spec.output) return nullptr;
  Profile inputCopy, outputCopy;
  cmsHPROFILE input = sideProfile(spec.input, spec.linearizeInput, inputCopy);
  // The linear copies live in inputCopy and outputCopy until cmsCreateTransform has run; a profile
  // that cannot be linearised yields null below.
  cmsHPROFILE output = sideProfile(spec.output, spec.linearizeOutput, outputCopy);
  if (!input || !output) return nullptr;
  return Transform(cmsCreateTransform(input, spec.inputFormat, output, spec.outputFormat,
                                      spec.intent, spec.flags));
}

namespace {

// A matrix-shaper RGB profile that Little CMS links through its matrix and curves on both
// sides: none of the lookup-table tags that it would use instead.
bool linksAsMatrixShaper(cmsHPROFILE profile) {
  if (!isMatrixShaperRgb(profile) || cmsGetPCS(profile) != cmsSigXYZData) return false;
  for (cmsTagSignature tag :
       {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag, cmsSigBToA0Tag, cmsSigBToA1Tag,
        cmsSigBToA2Tag, cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag, cmsSigDToB3Tag,
        cmsSigBToD0Tag, cmsSigBToD1Tag, cmsSigBToD2Tag, cmsSigBToD3Tag})
    if (cmsIsTag(profile, tag)) return false;
  return true;
}

bool sameXyz(cmsHPROFILE a, cmsHPROFILE b, cmsTagSignature tag) {
  const auto* x = static_cast<const cmsCIEXYZ*>(cmsReadTag(a, tag));
  const auto* y = static_cast<const cmsCIEXYZ*>(cmsReadTag(b, tag));
  // Two missing tags count as equal, one missing as different; present values must match exactly.
  if (!x || !y) return !x && !y;
  return x->X == y->X && x->Y == y->Y && x->Z == y->Z;
}

bool sameAdaptation(cmsHPROFILE a, cmsHPROFILE b) {
  const auto* x = static_cast<const cmsFloat64Number*>(cmsReadTag(a, cmsSigChromaticAdaptationTag));
  const auto* y = static_cast<const cmsFloat64Number*>(cmsReadTag(b, cmsSigChromaticAdaptationTag));
  if (!x || !y) return !x && !y;
  // The adaptation tag is read as nine numbers, a 3 by 3 matrix.
  for (int k = 0; k < 9; ++k)
    if (x[k] != y[k]) return false;
  return true;
}

}  // namespace

bool channelsIndependent(const TransformSpec& spec) {
  constexpr cmsUInt32Number harmlessFlags = cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE;
  // Only 16-bit RGB on both sides, relative colorimetric intent, and no flags other than no-cache
  // and no-optimize qualify.
  if (!spec.input || !spec.output || spec.inputFormat != TYPE_RGB_16 ||
      spec.outputFormat != TYPE_RGB_16 || spec.intent != INTENT_RELATIVE_COLORIMETRIC ||
      (spec.flags & ~harmlessFlags) != 0)
    return false;
  cmsHPROFILE a = spec.input, b = spec.output;
  // With equal colorants, white point and adaptation, the matrix out of the input profile and the
  // matrix back into the output profile cancel, so each output channel depends only on the same
  // input channel through the curves.
  if (!linksAsMatrixShaper(a) || !linksAsMatrixShaper(b) ||
      cmsGetEncodedICCversion(a) != cmsGetEncodedICCversion(b))
    return false;
  // The sides made linear are copies that keep exactly these tags.
  for (cmsTagSignature tag : {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                              cmsSigBlueColorantTag, cmsSigMediaWhitePointTag})
    if (!sameXyz(a, b, tag)) return false;
  return sameAdaptation(a, b);
}

Transform createDisplayTransform(cmsHPROFILE inputProfile, cmsHPROFILE displayProfile) {
  TransformSpec spec;
  spec.input = inputProfile;
  spec.output = displayProfile;
  spec.flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  // The input side becomes linear, so the display transform takes linear values and applies only
  // the display profile's curves.
  spec.linearizeInput = true;
  return createTransform(spec);
}

bool displayChannelsMonotone(cmsHPROFILE inputProfile, cmsHPROFILE displayProfile) {
  if (!inputProfile || !displayProfile || !linksAsMatrixShaper(inputProfile) ||
      !linksAsMatrixShaper(displayProfile))
    return false;
  // Only the display profile's curves are tested, since createDisplayTransform replaces the
  // input's curves by the identity; a missing curve gives false.
  for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(displayProfile, tag));
    if (!curve || !cmsIsToneCurveMonotonic(curve)) return false;
  }
  return true;
}

}  // namespace orx
