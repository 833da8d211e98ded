// The colour spaces a parameter set can choose for its input, output and display
// devices: six RGB profiles made in memory, and the list of selectable profiles (two
// built-ins, then the usable RGB profiles of the colour folders) with the operations
// that open an entry or give its ICC bytes. Every returned profile or byte array
// belongs to the caller.
#pragma once
#include "image/colour/colourHandles.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orx {

// Profile files are read whole, and none larger than this: far above any profile of a
// device colour space.
inline constexpr std::size_t largestIccProfile = std::size_t(64) << 20;

// The list entries of the two built-in colour spaces.
inline constexpr const char* builtinSrgbEntry = "(i) sRGB G2.2";
inline constexpr const char* builtinWideGamutEntry = "(i) Wide Gamut RGB G1.0";

// Built-in profiles, made anew on every call (description tag in the comment). The
// linear ones have a D65 white point (6500 K) and 16-entry identity curves.
Profile createSrgbProfile();             // "sRGB G2.2 D65": the standard sRGB curves
Profile createLinearSrgbProfile();       // "sRGB G1.0 D65"
Profile createLinearWideGamutProfile();  // "WideGamut RGB G1.0 D65"
Profile createLinearProPhotoProfile();   // "ProPhoto RGB G1.0 D65"
Profile createLinearAdobeRgbProfile();   // "Adobe RGB G1.0 D65"
Profile createAdobeRgbProfile();         // "Adobe RGB": pure gamma 2.2

// Whether a profile can serve as a device colour space here: RGB data described by three
// colorants and three tone curves ('rTRC', 'gTRC', 'bTRC'), which the response tables
// and the linear transforms are made from.
bool isMatrixShaperRgb(cmsHPROFILE profile);

// The list made from `directories`: the two built-in entries and "dir/name" for every
// file "*.icc" or "*.icm" (any case) of those folders that opens as a matrix-shaper
// RGB profile; sorted byte-wise (so the built-ins come first), without duplicates.
// Unreadable folders and files are left out silently.
std::vector<std::string> listIccProfiles(const std::vector<std::string>& directories);

// `iccProfileList`: listIccProfiles(colourDirectories()), made on the first call and kept
// unchanged for the rest of the run. Safe to call from any thread.
const std::vector<std::string>& iccProfiles();

// The names the colour-space choices show for `entries`, a list as listIccProfiles makes
// it, in its order: a file's description, else the entry itself (the built-ins, a file
// without one). Files may share a description (a v2 and a v4 profile of one colour space):
// the first keeps it, and each later one gets in brackets after it its version, when no
// other of them has that version ("sRGB (v2)"), else the end of its path, as many folders
// of it as tell it from the others ("sRGB (icc-profiles-free/sRGB.icc)").
std::vector<std::string> profileNames(const std::vector<std::string>& entries);

// Entry n of iccProfiles(): a built-in profile or the profile file. Null for an n outside
// the list or a file that can no longer be opened.
Profile openListedProfile(int n);
// The ICC bytes of entry n: a built-in serialised, or the whole file. Empty for an n
// outside the list or a file that cannot be read.
IccBytes listedProfileBytes(int n);

// Serialises `profile` into `bytes` (resized to fit). False when Little CMS cannot size
// or write it, or the size is 0; `bytes` is then not to be used.
bool serializeProfile(cmsHPROFILE profile, IccBytes& bytes);

// The profile's description tag in UTF-8 (the English text where there are several
// languages), or "" when it has none.
std::string profileDescription(cmsHPROFILE profile);

// Routes Little CMS's error reports to a handler that drops them: every failure is
// already reported by our own return values. Called once at start-up.
void silenceColourLibraryErrors();

}  // namespace orx
