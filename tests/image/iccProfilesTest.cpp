/*
 * Tests the ICC profile list and the built-in profiles. The list always starts with two built-ins,
 * then matrix-shaper RGB profile files from the given folders, sorted by the byte order of their
 * paths. A global environment points the colour-folders variable at two shared real-profile
 * folders before any test runs, because the process-wide list is built once. The list tests check
 * the entries, their display names, opening them by index and their bytes. The built-in tests
 * first reopen each generated profile from its serialised bytes, so they check what survives
 * writing it out.
 */
#include "image/colour/iccProfiles.h"

#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/systemColour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using orx::test::realProfileDirectory;

namespace {

// Both folders are resolved during static initialisation, so the environment and every expected
// list see the same paths.
const std::string colord = realProfileDirectory("colord");
const std::string freeProfiles = realProfileDirectory("icc-profiles-free");

// The process-wide list is made once: point it at the shared real profiles first.
class RealColourFolders : public ::testing::Environment {
 public:
  // Runs before the first test. The overwrite flag of 1 replaces any inherited value, and the
  // colon-separated order puts colord before the free profiles, which is the order the list
  // follows.
  void SetUp() override {
    setenv(orx::colourDirectoriesVariable, (colord + ":" + freeProfiles).c_str(), 1);
  }
};
// Registering from a static initialiser makes the environment exist before the first test starts;
// the test framework then owns the object.
const auto* const realFolders = ::testing::AddGlobalTestEnvironment(new RealColourFolders);

// Reads the en/US ASCII text of one info field into a fixed 256-byte buffer. The buffer starts
// empty, so an absent field compares equal to "".
std::string text(cmsHPROFILE profile, cmsInfoType info) {
  char buffer[256] = "";
  cmsGetProfileInfoASCII(profile, info, "en", "US", buffer, sizeof buffer);
  return buffer;
}

// EXPECT_TRUE is used because an ASSERT cannot return from a function with a result. Callers check
// the reopened profile with ASSERT_TRUE instead.
orx::Profile reopen(cmsHPROFILE profile) {
  orx::IccBytes bytes;
  EXPECT_TRUE(orx::serializeProfile(profile, bytes));
  return orx::Profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
}

// The display entries of the two built-ins, in the order every listing begins with.
const std::vector<std::string> builtinsOnly = {"(i) Wide Gamut RGB G1.0", "(i) sRGB G2.2"};

}  // namespace

// An empty folder list, an empty folder and a path that does not exist each add nothing.
TEST(IccProfileList, WithoutUsableFilesHoldsTheTwoBuiltinsInOrder) {
  orxtest::ScratchFolder empty;
  EXPECT_EQ(orx::listIccProfiles({}), builtinsOnly);
  EXPECT_EQ(orx::listIccProfiles({empty.folder()}), builtinsOnly);
  EXPECT_EQ(orx::listIccProfiles({empty.file("missing")}), builtinsOnly);
}

// Of the eight entries, only three qualify: .icc/.icm files in any letter case holding
// matrix-shaper RGB. The .txt file, the CMYK profile, the RGB LUT profile, the unparseable file
// and the directory named .icc are all left out.
TEST(IccProfileList, ListsOnlyMatrixShaperRgbProfileFiles) {
  orxtest::ScratchFolder dir;
  orx::test::saveProfile(orx::createLinearAdobeRgbProfile().get(), dir.file("rgb.icc"));
  orx::test::saveProfile(orx::createSrgbProfile().get(), dir.file("UPPER.ICC"));
  orx::test::saveProfile(orx::createSrgbProfile().get(), dir.file("Mixed.Icm"));
  orx::test::saveProfile(orx::createSrgbProfile().get(), dir.file("profile.txt"));
  orx::test::saveProfile(orx::test::createLutProfile(cmsSigCmykData, 4).get(), dir.file("cmyk.icc"));
  orx::test::saveProfile(orx::test::createLutProfile(cmsSigRgbData, 3).get(), dir.file("lut.icm"));
  orxtest::writeBytes(dir.file("broken.icc"), std::string("not ICC"));
  std::filesystem::create_directory(dir.file("folder.icc"));

  // Byte order: '(' < 'M' < 'U' < 'r'. The folder given twice adds nothing twice.
  const std::vector<std::string> expected = {builtinsOnly[0], builtinsOnly[1], dir.file("Mixed.Icm"),
                                             dir.file("UPPER.ICC"), dir.file("rgb.icc")};
  // Listing the same folder twice checks that repeated entries are dropped.
  EXPECT_EQ(orx::listIccProfiles({dir.folder(), dir.folder()}), expected);
}

// The environment's variable decides which entries appear; within each folder they are sorted by
// name.
TEST(IccProfileList, ListsTheRealProfilesOfTheColourFolders) {
  const std::vector<std::string> expected = {
      builtinsOnly[0], builtinsOnly[1], colord + "/AdobeRGB1998.icc", colord + "/sRGB.icc",
      freeProfiles + "/compatibleWithAdobeRGB1998.icc", freeProfiles + "/sRGB.icc"};
  EXPECT_EQ(orx::iccProfiles(), expected);
  // Comparing addresses shows that every call returns one shared list rather than a rebuilt copy.
  EXPECT_EQ(&orx::iccProfiles(), &orx::iccProfiles());
}

// The shared sRGB and Adobe-compatible profiles come as a v4 and a v2 file each, described
// alike: the later one is told by its version. A third sRGB, a v2 too, in a folder of this
// test's own named as the shared one's, leaves the two v2 files to their paths' ends, one
// folder more than their names. The built-ins are named by their entries.
TEST(IccProfileList, NamesTellProfilesOfOneDescriptionApart) {
  // Builds a third sRGB entry: a symlink to the free v2 file, in a scratch subfolder with the same
  // name as the shared folder.
  orxtest::ScratchFolder own;
  const std::string third = own.file("icc-profiles-free/sRGB.icc");
  std::filesystem::create_directory(own.file("icc-profiles-free"));
  std::filesystem::create_symlink(freeProfiles + "/sRGB.icc", third);
  // Only the scratch folder's last component is needed, because a name shows just the path tail
  // that tells entries apart.
  const std::string ownFolder = std::filesystem::path(own.folder()).filename().string();
  const std::vector<std::string> entries = {
      builtinsOnly[0], builtinsOnly[1], colord + "/AdobeRGB1998.icc", colord + "/sRGB.icc",
      freeProfiles + "/compatibleWithAdobeRGB1998.icc", freeProfiles + "/sRGB.icc", third};
  // The colord files are v4 and keep the bare description. The free Adobe file differs from its
  // colord twin by version alone, so it gets "(v2)". The two v2 sRGB files share version and file
  // name, so each is named by three path components.
  const std::vector<std::string> expected = {
      "(i) Wide Gamut RGB G1.0",
      "(i) sRGB G2.2",
      "Compatible with Adobe RGB (1998)",
      "sRGB",
      "Compatible with Adobe RGB (1998) (v2)",
      "sRGB (icc/icc-profiles-free/sRGB.icc)",
      "sRGB (" + ownFolder + "/icc-profiles-free/sRGB.icc)"};
  EXPECT_EQ(orx::profileNames(entries), expected);
}

// The indices follow the order of the real list. The sizes are those of the shared files on disk.
TEST(IccProfileList, OpensEveryEntryAndGivesItsBytes) {
  struct Case {
    int index;
    const char* description;
    std::size_t fileSize;  // 0 for a built-in
  } cases[] = {
      {0, "WideGamut RGB G1.0 D65", 0},
      {1, "sRGB G2.2 D65", 0},
      {2, "Compatible with Adobe RGB (1998)", 18604},
      {3, "sRGB", 20420},
      {4, "Compatible with Adobe RGB (1998)", 580},
      {5, "sRGB", 6922},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const orx::Profile profile = orx::openListedProfile(c.index);
    ASSERT_TRUE(profile);
    EXPECT_EQ(orx::profileDescription(profile.get()), c.description);

    const orx::IccBytes bytes = orx::listedProfileBytes(c.index);
    // A size of 0 marks a built-in, whose serialised size is not checked.
    if (c.fileSize) {
      EXPECT_EQ(bytes.size(), c.fileSize);
    }
    const orx::Profile fromBytes(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
    ASSERT_TRUE(fromBytes);
    EXPECT_EQ(orx::profileDescription(fromBytes.get()), c.description);
  }
  // The list has six entries, so -1, 6 and 1000 all fall outside it and must give a null profile
  // and no bytes.
  for (int outside : {-1, 6, 1000}) {
    EXPECT_FALSE(orx::openListedProfile(outside));
    EXPECT_TRUE(orx::listedProfileBytes(outside).empty());
  }
}

TEST(BuiltinProfiles, SerialiseWithTheirTextTags) {
  struct Case {
    orx::Profile (*make)();
    const char* description;
    bool rights;
    const char* manufacturer;
    const char* model;
  } cases[] = {
      {orx::createSrgbProfile, "sRGB G2.2 D65", true, "", ""},
      {orx::createLinearSrgbProfile, "sRGB G1.0 D65", true, "", ""},
      {orx::createLinearWideGamutProfile, "WideGamut RGB G1.0 D65", true, "", ""},
      {orx::createLinearProPhotoProfile, "ProPhoto RGB G1.0 D65", true, "", ""},
      {orx::createLinearAdobeRgbProfile, "Adobe RGB G1.0 D65", true, "", ""},
      {orx::createAdobeRgbProfile, "Adobe RGB", false, "(lcms internal)", "rgb built-in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    const orx::Profile made = c.make();
    ASSERT_TRUE(made);
    const orx::Profile profile = reopen(made.get());
    ASSERT_TRUE(profile);
    EXPECT_TRUE(orx::isMatrixShaperRgb(profile.get()));
    EXPECT_EQ(orx::profileDescription(profile.get()), c.description);
    EXPECT_EQ(cmsIsTag(profile.get(), cmsSigCopyrightTag), c.rights);
    EXPECT_EQ(text(profile.get(), cmsInfoManufacturer), c.manufacturer);
    EXPECT_EQ(text(profile.get(), cmsInfoModel), c.model);
  }
}

// The colorants are stored adapted to D50; adapting them back to the 6500 K white gives
// the primaries of the table they were made from.
TEST(BuiltinProfiles, HaveTheirPrimariesAndA6500KWhite) {
  struct Case {
    orx::Profile (*make)();
    double xy[3][2];
  } cases[] = {
      {orx::createLinearSrgbProfile, {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}}},
      {orx::createLinearWideGamutProfile, {{0.7347, 0.2653}, {0.1152, 0.8264}, {0.1566, 0.0177}}},
      {orx::createLinearProPhotoProfile, {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}},
      {orx::createLinearAdobeRgbProfile, {{0.6484, 0.3309}, {0.2302, 0.7016}, {0.1559, 0.0661}}},
      {orx::createAdobeRgbProfile, {{0.6484, 0.3309}, {0.2302, 0.7016}, {0.1559, 0.0661}}},
  };
  cmsCIExyY white;
  // The 6500 K white comes from lcms and is turned into XYZ, with Y scaled to 1, for the
  // adaptation below.
  cmsWhitePointFromTemp(&white, 6500);
  cmsCIEXYZ whiteXYZ;
  cmsxyY2XYZ(&whiteXYZ, &white);
  const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                        cmsSigBlueColorantTag};
  for (const Case& c : cases) {
    const orx::Profile profile = reopen(c.make().get());
    ASSERT_TRUE(profile);
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(orx::profileDescription(profile.get()) + " colorant " + std::to_string(k));
      const auto* stored = static_cast<const cmsCIEXYZ*>(cmsReadTag(profile.get(), colorants[k]));
      ASSERT_TRUE(stored);
      cmsCIEXYZ original;
      // Adapts the stored D50 colorant back to the 6500 K white; its xy must then match the table
      // within 2e-4.
      cmsAdaptToIlluminant(&original, cmsD50_XYZ(), &whiteXYZ, stored);
      cmsCIExyY xyY;
      cmsXYZ2xyY(&xyY, &original);
      EXPECT_NEAR(xyY.x, c.xy[k][0], 2e-4);
      EXPECT_NEAR(xyY.y, c.xy[k][1], 2e-4);
    }
  }
}

TEST(BuiltinProfiles, ToneCurvesAreIdentityOrGamma) {
  struct Case {
    orx::Profile (*make)();
    // Linear curves map 0.5 to 0.5, while gamma curves darken mid grey as worked out beside each
    // case.
    double midGrey;  // the curve at input 0.5
  } cases[] = {
      {orx::createLinearSrgbProfile, 0.5},
      {orx::createLinearProPhotoProfile, 0.5},
      {orx::createAdobeRgbProfile, 0.2176},  // 0.5^2.2 = 0.21764
      {orx::createSrgbProfile, 0.2140},      // ((0.5 + 0.055) / 1.055)^2.4 = 0.21404
  };
  for (const Case& c : cases) {
    const orx::Profile profile = reopen(c.make().get());
    ASSERT_TRUE(profile);
    SCOPED_TRACE(orx::profileDescription(profile.get()));
    for (cmsTagSignature tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
      const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(profile.get(), tag));
      ASSERT_TRUE(curve);
      EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 0.5f), c.midGrey, 1e-3);
      // Every curve must also map full scale to 1, which checks its end as well as its shape.
      EXPECT_NEAR(cmsEvalToneCurveFloat(curve, 1.0f), 1.0, 1e-4);
    }
  }
}

// The colord sRGB file's English description is "sRGB". A placeholder profile has no description
// tag, so the result is empty.
TEST(ProfileDescription, PrefersTheEnglishTextAndIsEmptyWithoutOne) {
  const orx::Profile colordSrgb(cmsOpenProfileFromFile((colord + "/sRGB.icc").c_str(), "r"));
  ASSERT_TRUE(colordSrgb);
  EXPECT_EQ(orx::profileDescription(colordSrgb.get()), "sRGB");
  const orx::Profile bare(cmsCreateProfilePlaceholder(nullptr));
  EXPECT_EQ(orx::profileDescription(bare.get()), "");
}
