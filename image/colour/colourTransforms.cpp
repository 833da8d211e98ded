#include "image/colour/colourTransforms.h"

#include "image/colour/iccProfiles.h"

namespace orx {

namespace {

void copyTag(cmsHPROFILE from, cmsHPROFILE to, cmsTagSignature tag) {
  if (const void* data = cmsReadTag(from, tag)) cmsWriteTag(to, tag, data);
}

// `profile` itself, or its linear copy (kept alive in `copy`) when `linearize` is set.
cmsHPROFILE sideProfile(cmsHPROFILE profile, bool linearize, Profile& copy) {
  if (!linearize) return profile;
  copy = linearProfileCopy(profile);
  return copy.get();
}

}  // namespace

Profile linearProfileCopy(cmsHPROFILE profile) {
  if (!profile || !isMatrixShaperRgb(profile)) return nullptr;
  const ToneCurve identity(cmsBuildGamma(nullptr, 1.0));
  Profile copy(cmsCreateProfilePlaceholder(nullptr));
  if (!identity || !copy) return nullptr;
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
    if (!cmsWriteTag(copy.get(), tag, identity.get())) return nullptr;
  return copy;
}

Transform createTransform(const TransformSpec& spec) {
  if (!spec.input || !spec.output) return nullptr;
  Profile inputCopy, outputCopy;
  cmsHPROFILE input = sideProfile(spec.input, spec.linearizeInput, inputCopy);
  cmsHPROFILE output = sideProfile(spec.output, spec.linearizeOutput, outputCopy);
  if (!input || !output) return nullptr;
  return Transform(cmsCreateTransform(input, spec.inputFormat, output, spec.outputFormat,
                                      spec.intent, spec.flags));
}

Transform createDisplayTransform(cmsHPROFILE inputProfile, cmsHPROFILE displayProfile) {
  TransformSpec spec;
  spec.input = inputProfile;
  spec.output = displayProfile;
  spec.flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  spec.linearizeInput = true;
  return createTransform(spec);
}

}  // namespace orx
