/*
 * Builds RGB matrix-shaper profiles in memory from fixed primaries and a tone curve, and keeps the
 * list of selectable colour spaces. listIccProfiles seeds the two built-in entries, then scans
 * each folder through addProfilesOf, isUsableProfileFile, openProfileFile and fileBytes, keeping
 * only files that open as matrix-shaper RGB. iccProfiles holds that list for the whole run;
 * openListedProfile and listedProfileBytes index into it and make built-ins afresh. profileNames
 * reads every entry once through described and tells apart shared descriptions by version or by
 * path end through distinctEnd and pathEnd.
 */
#include "image/colour/iccProfiles.h"

#include "image/colour/systemColour.h"
#include "base/regularFiles.h"
#include "base/shownText.h"
#include "base/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <set>

namespace orx {

namespace {

constexpr const char* rightsText = "No copyright, use freely";

// CIE xy chromaticities of the three colorants; createRgbProfile sets each one's luminance Y to 1.
struct Primaries {
  double redX, redY, greenX, greenY, blueX, blueY;
};

constexpr Primaries srgbPrimaries{0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
constexpr Primaries wideGamutPrimaries{0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177};
constexpr Primaries proPhotoPrimaries{0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001};
constexpr Primaries adobeRgbPrimaries{0.6484, 0.3309, 0.2302, 0.7016, 0.1559, 0.0661};

void writeText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", text);
  cmsWriteTag(profile, tag, mlu);
  cmsMLUfree(mlu);
}

// The identity as a table of 16 entries: entry j = j * 65535 / 15.
ToneCurve linearCurve() {
  cmsUInt16Number table[16];
  // 4369 is exactly 65535 / 15, so the table runs 0, 4369, ... up to 15 * 4369 = 65535 with no
  // rounding.
  for (int j = 0; j < 16; ++j) table[j] = cmsUInt16Number(j * 4369);
  return ToneCurve(cmsBuildTabulatedToneCurve16(nullptr, 16, table));
}

// A D65 matrix-shaper profile with every primary at luminance 1, the same curve on
// all three channels.
Profile createRgbProfile(const Primaries& p, cmsToneCurve* curve) {
  cmsCIExyY white;
  // The chromaticity of a 6500 K daylight white, which is what makes these profiles D65.
  cmsWhitePointFromTemp(&white, 6500);
  const cmsCIExyYTRIPLE primaries{
      {p.redX, p.redY, 1.0}, {p.greenX, p.greenY, 1.0}, {p.blueX, p.blueY, 1.0}};
  cmsToneCurve* const curves[3] = {curve, curve, curve};
  return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

Profile createLinearProfile(const Primaries& primaries, const char* description) {
  // The curve is only needed while the profile is made; its handle frees it when this function
  // returns.
  const ToneCurve curve = linearCurve();
  if (!curve) return nullptr;
  Profile profile = createRgbProfile(primaries, curve.get());
  if (!profile) return nullptr;
  writeText(profile.get(), cmsSigProfileDescriptionTag, description);
  writeText(profile.get(), cmsSigCopyrightTag, rightsText);
  return profile;
}

bool hasProfileExtension(const std::string& name) {
  // A name shorter than four characters cannot hold ".icc"; tolower gets an unsigned char so that
  // bytes above 127 stay valid arguments.
  if (name.size() < 4) return false;
  std::string extension = name.substr(name.size() - 4);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return extension == ".icc" || extension == ".icm";
}

// A profile file's bytes: empty for no regular file (a named pipe in a colour folder would
// keep the list waiting) or one larger than largestIccProfile.
IccBytes fileBytes(const std::string& path) {
  std::string bytes, error;
  // Every refusal, whatever its kind, gives empty bytes; the error text is dropped.
  if (readRegularFile(path, largestIccProfile, bytes, error) != FileRefusal::none) return {};
  return IccBytes(bytes.begin(), bytes.end());
}

Profile openProfileFile(const std::string& path) {
  const IccBytes bytes = fileBytes(path);
  // An unreadable or oversized file never reaches Little CMS as an empty buffer.
  if (bytes.empty()) return nullptr;
  return Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

bool isUsableProfileFile(const std::string& path) {
  const Profile profile = openProfileFile(path);
  // Files that open but are not matrix-shaper RGB are left out of the list.
  return profile && isMatrixShaperRgb(profile.get());
}

void addProfilesOf(const std::string& directory, std::set<std::string>& entries) {
  std::error_code error;
  // With the error_code overload, a missing or unreadable folder yields an empty range instead of
  // an exception.
  for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
    const std::string name = item.path().filename().string();
    if (!hasProfileExtension(name)) continue;
    // Folders come without a trailing '/', so one is added; the set drops a path found twice.
    const std::string path = directory + "/" + name;
    if (isUsableProfileFile(path)) entries.insert(path);
  }
}

// The sign is tested first so that -1 cannot wrap to a huge size_t and pass.
bool validIndex(int n) { return n >= 0 && std::size_t(n) < iccProfiles().size(); }

// What the list shows of an entry before profiles of one description are told apart.
struct Described {
  std::string name;  // the description, else the entry itself
  int version = 0;   // the profile's major version; 0: none read (a built-in)
};

Described described(const std::string& entry) {
  // Built-in entries are not files: they keep their entry text as name and version 0.
  const Profile profile = entry == builtinSrgbEntry || entry == builtinWideGamutEntry
                              ? nullptr
                              : openProfileFile(entry);
  const std::string description = profile ? profileDescription(profile.get()) : "";
  return {description.empty() ? entry : description,
          profile ? int(cmsGetEncodedICCversion(profile.get()) >> 24) : 0};
}

// The last `parts` parts of `path` between '/'; the whole path when it has no more.
std::string pathEnd(const std::string& path, int parts) {
  // For "/a/b/c.icc" with parts 2: the first rfind finds the '/' at 4, the second the one at 2,
  // giving "b/c.icc".
  std::size_t from = path.size();
  for (int i = 0; i < parts; ++i) {
    if (from == 0) return path;
    from = path.rfind('/', from - 1);
    if (from == std::string::npos) return path;
  }
  return path.substr(from + 1);
}

// The shortest end of entries[n] that no other entry of `same` (their indices) ends in.
std::string distinctEnd(const std::vector<std::string>& entries,
                        const std::vector<std::size_t>& same, std::size_t n) {
  // Entries are distinct, so at the latest the whole entry is unshared or returned, and the loop
  // ends.
  for (int parts = 1;; ++parts) {
    const std::string end = pathEnd(entries[n], parts);
    const bool shared = std::any_of(same.begin(), same.end(), [&](std::size_t other) {
      return other != n && pathEnd(entries[other], parts) == end;
    });
    if (!shared || end == entries[n]) return end;
  }
}

void ignoreError(cmsContext, cmsUInt32Number, const char*) {}

}  // namespace

Profile createSrgbProfile() {
  Profile profile(cmsCreate_sRGBProfile());
  if (!profile) return nullptr;
  writeText(profile.get(), cmsSigProfileDescriptionTag, "sRGB G2.2 D65");
  writeText(profile.get(), cmsSigCopyrightTag, rightsText);
  return profile;
}

Profile createLinearSrgbProfile() { return createLinearProfile(srgbPrimaries, "sRGB G1.0 D65"); }

Profile createLinearWideGamutProfile() {
  return createLinearProfile(wideGamutPrimaries, "WideGamut RGB G1.0 D65");
}

Profile createLinearProPhotoProfile() {
  return createLinearProfile(proPhotoPrimaries, "ProPhoto RGB G1.0 D65");
}

Profile createLinearAdobeRgbProfile() {
  return createLinearProfile(adobeRgbPrimaries, "Adobe RGB G1.0 D65");
}

Profile createAdobeRgbProfile() {
  const ToneCurve curve(cmsBuildGamma(nullptr, 2.2));
  if (!curve) return nullptr;
  Profile profile = createRgbProfile(adobeRgbPrimaries, curve.get());
  if (!profile) return nullptr;
  writeText(profile.get(), cmsSigProfileDescriptionTag, "Adobe RGB");
  writeText(profile.get(), cmsSigDeviceMfgDescTag, "(lcms internal)");
  writeText(profile.get(), cmsSigDeviceModelDescTag, "rgb built-in");
  cmsWriteTag(profile.get(), cmsSigCopyrightTag, nullptr);  // null data removes the tag
  return profile;
}

bool isMatrixShaperRgb(cmsHPROFILE profile) {
  return cmsGetColorSpace(profile) == cmsSigRgbData && cmsIsMatrixShaper(profile);
}

std::vector<std::string> listIccProfiles(const std::vector<std::string>& directories) {
  // Seeding the set with the built-ins keeps them whatever the folders hold; the set also sorts
  // the entries and removes duplicates.
  std::set<std::string> entries{builtinSrgbEntry, builtinWideGamutEntry};
  for (const std::string& directory : directories) addProfilesOf(directory, entries);
  return {entries.begin(), entries.end()};
}

std::vector<std::string> profileNames(const std::vector<std::string>& entries) {
  std::vector<Described> all;
  // Each file is opened once here; the loops below only compare these cached names and versions.
  for (const std::string& entry : entries) all.push_back(described(entry));
  std::vector<std::string> names;
  for (std::size_t n = 0; n < entries.size(); ++n) {
    std::vector<std::size_t> same;
    for (std::size_t other = 0; other < entries.size(); ++other)
      if (all[other].name == all[n].name) same.push_back(other);
    // The group always contains n itself, so front() exists; its first member keeps the bare
    // description.
    if (same.front() == n) {
      names.push_back(all[n].name);
      continue;
    }
    // The version is short enough for the choices' width; a path's end is not always.
    const bool ownVersion = all[n].version > 0 &&
                            std::none_of(same.begin(), same.end(), [&](std::size_t other) {
                              return other != n && all[other].version == all[n].version;
                            });
    names.push_back(all[n].name + " (" +
                    (ownVersion ? "v" + std::to_string(all[n].version)
                                : shownText(distinctEnd(entries, same, n))) +
                    ")");
  }
  return names;
}

const std::vector<std::string>& iccProfiles() {
  // A function-local static is initialised once even under concurrent first calls, so the folders
  // are scanned only once.
  static const std::vector<std::string> iccProfileList = listIccProfiles(colourDirectories());
  return iccProfileList;
}

Profile openListedProfile(int n) {
  if (!validIndex(n)) return nullptr;
  const std::string& entry = iccProfiles()[std::size_t(n)];
  if (entry == builtinSrgbEntry) return createSrgbProfile();
  if (entry == builtinWideGamutEntry) return createLinearWideGamutProfile();
  return openProfileFile(entry);
}

IccBytes listedProfileBytes(int n) {
  if (!validIndex(n)) return {};
  const std::string& entry = iccProfiles()[std::size_t(n)];
  Profile builtin;
  if (entry == builtinSrgbEntry) builtin = createSrgbProfile();
  if (entry == builtinWideGamutEntry) builtin = createLinearWideGamutProfile();
  // Entries that are neither built-in leave builtin null and are read as files.
  if (!builtin) return fileBytes(entry);
  IccBytes bytes;
  // On failure the caller gets empty bytes rather than a half-written buffer.
  if (!serializeProfile(builtin.get(), bytes)) bytes.clear();
  return bytes;
}

bool serializeProfile(cmsHPROFILE profile, IccBytes& bytes) {
  cmsUInt32Number size = 0;
  // The first call, with a null buffer, only asks for the size needed.
  if (!cmsSaveProfileToMem(profile, nullptr, &size) || size == 0) return false;
  bytes.resize(size);
  return cmsSaveProfileToMem(profile, bytes.data(), &size) && size != 0;
}

std::string profileDescription(cmsHPROFILE profile) {
  const cmsUInt32Number size =
      cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
  if (size == 0) return "";
  // The size is in bytes; dividing by sizeof(wchar_t) and adding one slot keeps a terminating zero
  // for the loop below.
  std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
  cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), size);
  std::string utf8;
  // Each wchar_t is taken as one code point and encoded into UTF-8 until the first zero.
  for (const wchar_t* c = text.data(); *c; ++c) appendUtf8(utf8, std::uint32_t(*c));
  return utf8;
}

void silenceColourLibraryErrors() { cmsSetLogErrorHandler(ignoreError); }

}  // namespace orx
