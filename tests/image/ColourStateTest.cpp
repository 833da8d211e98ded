/*
 * Checks what ColourState.apply settles on for each kind of choice: the input profile, the bytes
 * kept for embedding, the display profile and transform, the response tables, the exposure range
 * and the warnings. A global test environment puts two real profile folders and a scratch folder
 * into the colour-directories variable, with one saved linear Adobe RGB profile in the scratch
 * folder. Tests then name profiles by their position in orx::iccProfiles(), found through
 * listIndex. settingsFor switches off the system display profile so that no result depends on the
 * screen. The other helpers describe profile bytes and pass one grey pixel through the display
 * transform.
 */
#include "image/colour/ColourState.h"

#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/iccProfiles.h"
#include "image/colour/systemColour.h"
#include "image/colour/trcFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using orx::ColourSettings;

namespace {

// Paths of real profile files; the tests look these up in the profile list by path and compare
// embedded bytes with the files' own bytes.
const std::string colordAdobe = orx::test::realProfileDirectory("colord") + "/AdobeRGB1998.icc";
const std::string colordSrgb = orx::test::realProfileDirectory("colord") + "/sRGB.icc";
const std::string freeAdobe =
    orx::test::realProfileDirectory("icc-profiles-free") + "/compatibleWithAdobeRGB1998.icc";

// The full text expected in the one warning that a CMYK embedded profile gives.
const char* const notRgbAlert =
    "Warning: this image is not an RGB image. Kelvanta (currently) requires RGB encoded "
    "images for proper operation.";

// The list holds the shared real profiles and one profile file that a test removes.
class ColourFolders : public ::testing::Environment {
 public:
  // Runs once before any test. The profile file is saved before the variable is set, so the
  // scratch folder already holds it when the folder is listed.
  void SetUp() override {
    scratch = std::make_unique<orxtest::ScratchFolder>();
    orx::test::saveProfile(orx::createLinearAdobeRgbProfile().get(), goneProfile());
    // The folders are joined with ':' separators. setenv's last argument replaces any value the
    // variable already had.
    const std::string folders = orx::test::realProfileDirectory("colord") + ":" +
                                orx::test::realProfileDirectory("icc-profiles-free") + ":" +
                                scratch->folder();
    setenv(orx::colourDirectoriesVariable, folders.c_str(), 1);
  }
  // Deleting the scratch folder also deletes the profile file saved in it.
  void TearDown() override { scratch.reset(); }
  // Valid only between SetUp and TearDown; at other times scratch is null.
  static std::string goneProfile() { return scratch->file("gone.icc"); }
  static std::unique_ptr<orxtest::ScratchFolder> scratch;
};
std::unique_ptr<orxtest::ScratchFolder> ColourFolders::scratch;
// Registered during static initialisation so it is in place before the tests run; googletest takes
// ownership of the object.
const auto* const folders = ::testing::AddGlobalTestEnvironment(new ColourFolders);

// When the entry is missing, the expectation fails and the index returned equals the list size,
// one past the last entry.
int listIndex(const std::string& entry) {
  const auto& list = orx::iccProfiles();
  const auto found = std::find(list.begin(), list.end(), entry);
  EXPECT_NE(found, list.end()) << entry;
  return int(found - list.begin());
}

// LittleCMS returns null for bytes it cannot parse; "(no profile)" then makes any comparison fail
// with readable text.
std::string bytesDescription(const orx::IccBytes& bytes) {
  const orx::Profile profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  return profile ? orx::profileDescription(profile.get()) : "(no profile)";
}

// A failed serialisation records a test failure and returns whatever bytes were produced.
orx::IccBytes serialised(const orx::Profile& profile) {
  orx::IccBytes bytes;
  EXPECT_TRUE(orx::serializeProfile(profile.get(), bytes));
  return bytes;
}

// Settings that do not look at the screen, which another test gives a profile.
ColourSettings settingsFor(int inputColourSpace) {
  // The first test shows that index 1, for both input and display, gives the built-in sRGB.
  ColourSettings s;
  s.inputColourSpace = inputColourSpace;
  s.displayColourSpace = 1;
  s.useSystemDisplayProfile = false;
  return s;
}

// Call only after apply, because before that the display transform is null (see the first test).
// The same 16-bit linear value goes into all three channels.
std::array<cmsUInt16Number, 3> display(const orx::ColourState& state, cmsUInt16Number linear) {
  std::array<cmsUInt16Number, 3> in{linear, linear, linear}, out{};
  cmsDoTransform(state.displayTransform(), in.data(), out.data(), 1);
  return out;
}

}  // namespace

// Index 1 for input and display, with no embedded bytes, ends with the built-in sRGB everywhere,
// including the bytes kept for embedding.
TEST(ColourState, DefaultSetUsesTheBuiltinSrgbThroughout) {
  orx::ColourState state;
  EXPECT_EQ(state.displayTransform(), nullptr);
  EXPECT_TRUE(state.apply(settingsFor(1)).empty());

  EXPECT_EQ(orx::profileDescription(state.inputProfile()), "sRGB G2.2 D65");
  EXPECT_EQ(orx::profileDescription(state.displayProfile()), "sRGB G2.2 D65");
  EXPECT_EQ(bytesDescription(state.embeddedProfileBytes), "sRGB G2.2 D65");
  ASSERT_NE(state.displayTransform(), nullptr);
  // Linear 0.214 shows as sRGB mid-grey: 1.055 * 0.214^(1/2.4) - 0.055 = 0.49994 -> 32764.
  for (cmsUInt16Number v : display(state, 14024)) EXPECT_NEAR(v, 32764, 2);
  // Green table entry 32768 is 0.5 on the sRGB curve: ((0.5 + 0.055) / 1.055)^2.4 = 0.21404, times
  // 65535 = 14027, checked within 0.5%.
  EXPECT_NEAR(state.responseTables()[1][32768], 14027.2, 14027.2 * 0.005);
  // Green at 0.01 of full scale: 655 / 65535 = 0.0099946 lies on the straight part of the
  // sRGB curve: / 12.92 * 65535 = 50.7, a whole 16-bit step of 50 or 51.
  EXPECT_NEAR(state.exposureRange().minimum, std::log2(50.7), 0.03);
}

// Raw output space 0 to 3 gives the linear (G1.0) version of sRGB, Adobe, WideGamut and ProPhoto.
// That profile also replaces the embedded bytes, and the response table is the identity.
TEST(ColourState, RawInputPreservingItsProfileUsesTheDecodersLinearSpace) {
  struct Case {
    int rawOutput;
    const char* description;
  } cases[] = {
      {0, "sRGB G1.0 D65"},
      {1, "Adobe RGB G1.0 D65"},
      {2, "WideGamut RGB G1.0 D65"},
      {3, "ProPhoto RGB G1.0 D65"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    ColourSettings s = settingsFor(listIndex(colordSrgb));
    s.rawInput = true;
    s.rawOutputColourSpace = c.rawOutput;
    orx::ColourState state;
    // ignored for raw input
    state.embeddedProfileBytes = orxtest::readBytes<orx::IccBytes>(freeAdobe);
    EXPECT_TRUE(state.apply(s).empty());
    EXPECT_EQ(orx::profileDescription(state.inputProfile()), c.description);
    EXPECT_EQ(bytesDescription(state.embeddedProfileBytes), c.description);
    EXPECT_NEAR(state.responseTables()[0][40000], 40000.0f, 1.0f);
  }

  // Without preserving, the chosen colour space and its file's bytes.
  ColourSettings s = settingsFor(listIndex(colordSrgb));
  s.rawInput = true;
  s.preserveEmbeddedProfile = false;
  orx::ColourState state;
  EXPECT_TRUE(state.apply(s).empty());
  EXPECT_EQ(state.embeddedProfileBytes, orxtest::readBytes<orx::IccBytes>(colordSrgb));
}

// Embedded bytes are kept only when preserving is on and they parse as an RGB profile with tone
// curves. Otherwise the chosen sRGB file is used and its bytes replace them. CMYK, lookup-table
// RGB and unreadable bytes each give one warning; no profile, or preserving off, gives none.
TEST(ColourState, EmbeddedProfileIsUsedOnlyWhenItDescribesRgbWithToneCurves) {
  const orx::IccBytes adobe = orxtest::readBytes<orx::IccBytes>(freeAdobe);
  const orx::IccBytes cmyk = serialised(orx::test::createLutProfile(cmsSigCmykData, 4));
  const orx::IccBytes lutRgb = serialised(orx::test::createLutProfile(cmsSigRgbData, 3));
  // Ten bytes that do not parse as an ICC profile.
  const orx::IccBytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'C', 'C'};
  const std::string chosen = "sRGB";  // the colord sRGB file's description
  struct Case {
    const char* name;
    orx::IccBytes embedded;
    bool preserve;
    std::string description;
    const char* warning;  // a text the one warning holds, or null for none
  } cases[] = {
      {"RGB profile kept", adobe, true, "Compatible with Adobe RGB (1998)", nullptr},
      {"not preserved", adobe, false, chosen, nullptr},
      {"no embedded profile", {}, true, chosen, nullptr},
      {"CMYK", cmyk, true, chosen, notRgbAlert},
      {"RGB lookup table", lutRgb, true, chosen, "tone curves"},
      {"unreadable", garbage, true, chosen, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColourSettings s = settingsFor(listIndex(colordSrgb));
    s.preserveEmbeddedProfile = c.preserve;
    orx::ColourState state;
    state.embeddedProfileBytes = c.embedded;
    const std::vector<std::string> warnings = state.apply(s);
    // ASSERT stops the case before warnings[0] is read when the count is wrong.
    ASSERT_EQ(warnings.size(), c.warning ? 1u : 0u);
    if (c.warning) {
      EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
    }
    EXPECT_EQ(orx::profileDescription(state.inputProfile()), c.description);
    // A case counts as kept only when its profile is not the chosen one; then the Adobe bytes must
    // stay unchanged.
    const bool kept = c.description != chosen;
    EXPECT_EQ(state.embeddedProfileBytes,
              kept ? adobe : orxtest::readBytes<orx::IccBytes>(colordSrgb));
  }
}

TEST(ColourState, TrcChoiceReplacesTheProfileCurves) {
  orxtest::ScratchFolder dir;
  // Record i holds i / 2, so green entry 1000 reads 500 and entry 655 reads 327.5, log2 of which
  // is the expected minimum.
  std::vector<unsigned char> half(orx::trcFileSize);
  for (std::size_t i = 0; i < orx::trcRecordCount; ++i)
    orx::encodeTrcRecord(double(i) / 2.0, &half[i * orx::trcRecordSize]);
  orxtest::writeBytes(dir.file("half.trc"), half);
  orxtest::writeBytes(dir.file("short.trc"), orx::IccBytes{1, 2, 3});

  struct Case {
    const char* name;
    ColourSettings::Trc trc;
    std::string path;
    float at1000;    // green table entry 1000
    double minimum;  // with minimum green response 0.01 (entry 655)
    bool warned;
  } cases[] = {
      // The sRGB curve at 1000: 1000 / 65535 / 12.92 * 65535 = 77.4; at 655 (above) 50.7.
      {"none", ColourSettings::Trc::none, "", 77.4f, std::log2(50.7), false},
      {"(i) linear", ColourSettings::Trc::linear, "", 1000.0f, std::log2(655.0), false},
      {"file", ColourSettings::Trc::file, dir.file("half.trc"), 500.0f, std::log2(327.5), false},
      {"short file", ColourSettings::Trc::file, dir.file("short.trc"), 77.4f, std::log2(50.7), true},
      {"missing file", ColourSettings::Trc::file, dir.file("gone.trc"), 77.4f, std::log2(50.7),
       false},
  };
  // A three-byte file warns once and falls back to the profile's curve. A missing file also falls
  // back, but without any warning.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ColourSettings s = settingsFor(1);
    s.trc = c.trc;
    s.trcPath = c.path;
    orx::ColourState state;
    EXPECT_EQ(state.apply(s).size(), c.warned ? 1u : 0u);
    // 0.6 lets the 77.4 computed from the sRGB curve pass for the table's value.
    EXPECT_NEAR(state.responseTables()[1][1000], c.at1000, 0.6f);
    EXPECT_NEAR(state.exposureRange().minimum, c.minimum, 0.03);
  }
}

// Only the display changes: the input stays the built-in sRGB (index 1), and a grey that is linear
// in it is shown in the Adobe file's gamma.
TEST(ColourState, DisplayUsesTheChosenColourSpace) {
  ColourSettings s = settingsFor(1);
  s.displayColourSpace = listIndex(colordAdobe);
  orx::ColourState state;
  EXPECT_TRUE(state.apply(s).empty());
  EXPECT_EQ(orx::profileDescription(state.displayProfile()), "Compatible with Adobe RGB (1998)");
  // Linear 0.5 into gamma 563/256 (the stored 2.2): 0.5^(256/563) = 0.72965 -> 47818.
  for (cmsUInt16Number v : display(state, 32768)) EXPECT_NEAR(v, 47818, 30);
}

TEST(ColourState, AListedProfileThatHasGoneFallsBackToSrgb) {
  // The index is taken while the file still exists, so the settings name a list entry whose file
  // is then gone.
  const int gone = listIndex(ColourFolders::goneProfile());
  std::filesystem::remove(ColourFolders::goneProfile());
  ColourSettings s = settingsFor(gone);
  s.displayColourSpace = gone;
  orx::ColourState state;
  const std::vector<std::string> warnings = state.apply(s);
  // Input and display both name the gone file, so one warning each, and both quote its path.
  ASSERT_EQ(warnings.size(), 2u);
  for (const std::string& w : warnings)
    EXPECT_NE(w.find("\"" + ColourFolders::goneProfile() + "\""), std::string::npos) << w;
  EXPECT_EQ(orx::profileDescription(state.inputProfile()), "sRGB G2.2 D65");
  EXPECT_EQ(orx::profileDescription(state.displayProfile()), "sRGB G2.2 D65");
  EXPECT_EQ(bytesDescription(state.embeddedProfileBytes), "sRGB G2.2 D65");
  // Even after falling back, a display transform is still built.
  EXPECT_NE(state.displayTransform(), nullptr);
}
