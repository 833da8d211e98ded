/*
 * Builds the colour-management state for one parameter set in a fixed order. The input profile
 * comes first, since the display transform, the monotone flag and the response tables are all
 * derived from it. The green response table must be filled before the exposure range is read from
 * it. Every failure that falls back to another profile or to the profile's own curves adds a
 * warning string instead of stopping. The only state that a later apply() reuses is the tables'
 * earlier contents and embeddedProfileBytes as set by the caller.
 */
#include "image/colour/ColourState.h"

#include "image/codecs/codecErrors.h"
#include "image/colour/colourTransforms.h"
#include "base/i18n.h"
#include "image/colour/iccProfiles.h"
#include "image/colour/systemColour.h"

namespace orx {

namespace {

// The linear built-in profile of the raw decoder's output colour space; null for an
// index that names none.
Profile rawOutputProfile(int index) {
  // Index 0 to 3 follows ColourSettings::rawOutputColourSpace; any other value gives null, and
  // chooseInputProfile then falls back to the listed profile.
  switch (index) {
    case 0: return createLinearSrgbProfile();
    case 1: return createLinearAdobeRgbProfile();
    case 2: return createLinearWideGamutProfile();
    case 3: return createLinearProPhotoProfile();
    default: return nullptr;
  }
}

// Listed entry n; the built-in sRGB, with a warning, when it cannot be opened.
Profile openListedOrSrgb(int n, std::vector<std::string>& warnings) {
  if (Profile profile = openListedProfile(n)) return profile;
  // An index outside the list is named by its number in the warning, since there is no entry text
  // to quote.
  const std::string entry = n >= 0 && std::size_t(n) < iccProfiles().size()
                                ? iccProfiles()[std::size_t(n)]
                                : std::to_string(n);
  warnings.push_back(quoted(entry) +
                     _(" cannot be opened as a colour profile; the built-in sRGB is used instead."));
  return createSrgbProfile();
}

Profile openProfileBytes(const IccBytes& bytes) {
  return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

// Why an embedded profile cannot describe the input device, or "" when it can.
std::string embeddedProfileProblem(cmsHPROFILE profile) {
  if (!profile)
    return _("The image's embedded colour profile cannot be read; the chosen input colour "
             "space is used instead.");
  if (cmsGetColorSpace(profile) != cmsSigRgbData)
    return _("Warning: this image is not an RGB image. Kelvanta (currently) requires RGB "
             "encoded images for proper operation.");
  if (!isMatrixShaperRgb(profile))
    return _("The image's embedded colour profile has no tone curves (it describes the "
             "colours by a lookup table); the chosen input colour space is used instead.");
  return "";
}

}  // namespace

std::vector<std::string> ColourState::apply(const ColourSettings& settings) {
  std::vector<std::string> warnings;
  // The order matters: the transform needs the input profile, and exposureRange reads tables_[1]
  // after it is filled.
  chooseInputProfile(settings, warnings);
  makeDisplayTransform(settings, warnings);
  fillResponseTables(settings, warnings);
  exposureRange_ =
      orx::exposureRange(tables_[1], settings.minGreenResponse, settings.maxGreenResponse);
  return warnings;
}

void ColourState::chooseInputProfile(const ColourSettings& settings,
                                     std::vector<std::string>& warnings) {
  inputProfile_ = openListedOrSrgb(settings.inputColourSpace, warnings);
  // For raw input, the image's own embedded bytes are ignored and replaced by the serialised
  // built-in, so saving embeds the decoder's output space.
  if (settings.preserveEmbeddedProfile && settings.rawInput) {
    if (Profile raw = rawOutputProfile(settings.rawOutputColourSpace)) {
      inputProfile_ = std::move(raw);
      // A profile that cannot be serialised leaves no bytes, rather than a partial copy.
      if (!serializeProfile(inputProfile_.get(), embeddedProfileBytes)) embeddedProfileBytes.clear();
      return;
    }
  } else if (settings.preserveEmbeddedProfile && !embeddedProfileBytes.empty()) {
    // On failure a warning has been added and control falls through to the listed profile, whose
    // bytes then replace the embedded ones.
    if (useEmbeddedProfile(warnings)) return;
  }
  embeddedProfileBytes = listedProfileBytes(settings.inputColourSpace);
  // A listed entry without stored bytes, such as the built-in sRGB fallback, is serialised from
  // the opened profile instead.
  if (embeddedProfileBytes.empty() && !serializeProfile(inputProfile_.get(), embeddedProfileBytes))
    embeddedProfileBytes.clear();
}

bool ColourState::useEmbeddedProfile(std::vector<std::string>& warnings) {
  Profile embedded = openProfileBytes(embeddedProfileBytes);
  const std::string problem = embeddedProfileProblem(embedded.get());
  if (!problem.empty()) {
    warnings.push_back(problem);
    return false;
  }
  inputProfile_ = std::move(embedded);
  return true;
}

void ColourState::makeDisplayTransform(const ColourSettings& settings,
                                       std::vector<std::string>& warnings) {
  // Clearing first means a failed rebuild leaves null handles rather than the previous apply's
  // transform.
  displayTransform_.reset();
  displayProfile_.reset();
  displayMonotone_ = false;
  if (settings.useSystemDisplayProfile) {
    const IccBytes bytes = displayProfileBytes();
    if (!bytes.empty()) displayProfile_ = openProfileBytes(bytes);
    // An empty byte array, an unreadable system profile or a failed transform all fall through to
    // the listed display profile below.
    if (displayProfile_)
      displayTransform_ = createDisplayTransform(inputProfile_.get(), displayProfile_.get());
  }
  if (!displayTransform_) {
    // This also replaces a system profile that opened but gave no transform, so displayProfile_
    // always matches the profile of the transform.
    displayProfile_ = openListedOrSrgb(settings.displayColourSpace, warnings);
    displayTransform_ = createDisplayTransform(inputProfile_.get(), displayProfile_.get());
  }
  displayMonotone_ =
      displayTransform_ && displayChannelsMonotone(inputProfile_.get(), displayProfile_.get());
}

void ColourState::fillResponseTables(const ColourSettings& settings,
                                     std::vector<std::string>& warnings) {
  // A curve the input profile lacks leaves its table as the previous apply() filled it, or all
  // zero on the first apply.
  setProfileResponse(tables_, transformInputCurves(inputProfile_.get()));
  // Overwrites the profile's curves just written, for all three channels.
  if (settings.trc == ColourSettings::Trc::linear) setLinearResponse(tables_);
  if (settings.trc == ColourSettings::Trc::file) {
    std::string warning;
    // When readTrcFile fails, the tables keep the profile curves written above; a missing file
    // adds no warning.
    if (!readTrcFile(settings.trcPath, tables_, warning) && !warning.empty())
      warnings.push_back(warning);
  }
}

}  // namespace orx
