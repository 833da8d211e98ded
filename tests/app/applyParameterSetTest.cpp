// Applying the current parameter set: the colour state it makes and what the Navigator
// and the module panels receive, in order (the profiling panel, still a stand-in, logs
// each call).
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxSaveRoad.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/separationBlendingUI.h"
#include "image/params/OrxParameterSet.h"
#include "app/OrxPreferencesWindow.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Counter.h"
#include "tests/app/ParameterFixture.h"
#include "image/colour/iccProfiles.h"
#include "base/standInLog.h"
#include "views/OrxImageNavigator.h"
#include "views/navigatorUI.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/compressorMappingUI.h"
#include "tonemap/identityMappingUI.h"
#include "toolkit/Orx_Input_Slider.h"

using namespace orxtest;

namespace {

// Serialised built-ins carry the moment they were made, so bytes are compared by what
// they describe.
std::string described(const orx::IccBytes& bytes) {
  // A buffer that lcms cannot parse gives "<no profile>", so a bad serialisation fails the
  // comparison with a readable value.
  const orx::Profile profile(cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size())));
  return profile ? orx::profileDescription(profile.get()) : "<no profile>";
}

class Apply : public ParameterApp {
 protected:
  // The log is cleared after start(), so each test sees only the calls its own apply makes.
  void SetUp() override {
    ParameterApp::SetUp();
    start();
    current().systemProfileCheck->value(0);  // the screen's profile is not the test's
    orx::standInLog().clear();
  }
  // The current set is dereferenced unchecked; the fixture's start() is expected to leave one.
  OrxParameterSet& current() { return *app().parameters->currentParameterSet(); }
};

}  // namespace

// The built-in sRGB input: the standard curve, (0.5 + 0.055) / 1.055 to the power 2.4 =
// 0.21404 at half scale, so entry 32768 is about 0.21404 * 65535 = 14027.
TEST_F(Apply, SrgbInputGivesTheSrgbResponseAndEveryReceiverItsValuesInOrder) {
  // Every receiver checked below must end up with this 9.5 EV.
  current().displayDynamicRange->value(9.5);
  app().parameters->applyParameterSet();
  const orx::ResponseTables& tables = app().colourState.responseTables();
  for (int c = 0; c < 3; ++c) {
    // All three channels are checked: about 14027 at half scale within 20, full scale within 1,
    // and exactly 0 at entry 0.
    EXPECT_NEAR(tables[c][32768], 14027, 20) << c;
    EXPECT_NEAR(tables[c][65535], 65535, 1) << c;
    EXPECT_EQ(tables[c][0], 0) << c;
  }
  const void* transform = app().colourState.displayTransform();
  // The panels and the Navigator are compared by pointer: each holds the colour state's own
  // transform.
  ASSERT_NE(transform, nullptr);
  // The range is the log2 of the green table at the two entries, 0.01 x 65535 = 655.35 and 0.9 x
  // 65535 = 58981.5 rounded down.
  const orx::ExposureRange range = app().colourState.exposureRange();
  // Green responses 0.01 and 0.9 of full scale are entries 655 and 58981.
  EXPECT_NEAR(range.minimum, std::log2(tables[1][655]), 1e-6);
  EXPECT_NEAR(range.maximum, std::log2(tables[1][58981]), 1e-6);
  const ORXProfilerUI& profiler = *app().windows->profiler;
  EXPECT_EQ(profiler.displayTransform(), transform);
  EXPECT_EQ(profiler.displayRange(), 9.5);
  EXPECT_EQ(profiler.parameterSetName(), "Generic JPEG");
  const ORXAlignerUI& aligner = *app().windows->aligner;
  EXPECT_EQ(aligner.displayTransform(), transform);
  EXPECT_EQ(aligner.displayRange(), 9.5);
  EXPECT_EQ(aligner.minResponse(), range.minimum);
  EXPECT_EQ(aligner.maxResponse(), range.maximum);
  const ORXExposerUI& exposer = *app().windows->exposer;
  EXPECT_EQ(exposer.displayTransform(), transform);
  EXPECT_EQ(exposer.displayRange(), 9.5);
  EXPECT_EQ(exposer.minResponse(), range.minimum);
  EXPECT_EQ(exposer.maxResponse(), range.maximum);
  EXPECT_EQ(exposer.integerInput(), 1);
  EXPECT_FALSE(app().windows->exposer->separation()->exifAllowed());
  // The Navigator's lookup: white at 2^16, black 9.5 EV below it.
  const DisplayLut& lut = app().windows->navigator->navigator->lut;
  EXPECT_EQ(lut.transform, transform);
  // 65536 / 2^9.5 = 65536 / 724.08, about 90.5.
  EXPECT_DOUBLE_EQ(lut.blackLevel, 65536.0 / std::exp2(9.5));
  for (OrxMappingBase* panel :
       {static_cast<OrxMappingBase*>(app().windows->compressor->identity),
        static_cast<OrxMappingBase*>(app().windows->compressor->compressor)})
    EXPECT_EQ(panel->dynamicRange->input->value(), 9.5);
  EXPECT_EQ(described(app().embeddedProfileBytes), "sRGB G2.2 D65");
  // A plain sRGB input raises no alert.
  EXPECT_TRUE(dialogs.texts.empty());
}

// Entry 655 of the identity table is 655.
TEST_F(Apply, ALinearTrcGivesIdentityTablesAndLog2OfTheResponseIndex) {
  current().inputTrcChoice->value(1);
  app().parameters->applyParameterSet();
  const orx::ResponseTables& tables = app().colourState.responseTables();
  // Entries 0, 1, 655 and 65535 hold their own index, so the minimum is log2(655), about 9.36.
  for (int i : {0, 1, 655, 65535}) EXPECT_EQ(tables[1][i], float(i));
  EXPECT_NEAR(app().colourState.exposureRange().minimum, std::log2(655.0), 1e-6);
}

TEST_F(Apply, RawInputPreservingItsProfileUsesTheDecodersSpaceAndAllowsExif) {
  select(2);  // "Generic DCRAW"
  // Selecting the set can change the check, so it is cleared again, as is the log, just before the
  // apply.
  current().systemProfileCheck->value(0);
  window().outputColorSpaceChoice->value(2);  // "Wide RGB"
  orx::standInLog().clear();
  app().parameters->applyParameterSet();
  // With a raw input, the input profile and the embedded bytes both become the chosen Wide RGB
  // space, and Exif is allowed, which it is not with the sRGB set of the first test.
  EXPECT_EQ(orx::profileDescription(app().colourState.inputProfile()), "WideGamut RGB G1.0 D65");
  EXPECT_EQ(described(app().embeddedProfileBytes), "WideGamut RGB G1.0 D65");
  EXPECT_TRUE(app().windows->exposer->separation()->exifAllowed());
  EXPECT_EQ(app().windows->profiler->parameterSetName(), "Generic DCRAW");
}

TEST_F(Apply, ACmykEmbeddedProfileGivesOneAlertAndTheChosenSpace) {
  select(1);  // "Generic TIFF"
  current().systemProfileCheck->value(0);
  // A CMYK output-class placeholder with a Lab connection space, serialised into the image's
  // embedded bytes as if the file carried it.
  orx::Profile cmyk(cmsCreateProfilePlaceholder(nullptr));
  cmsSetDeviceClass(cmyk.get(), cmsSigOutputClass);
  cmsSetColorSpace(cmyk.get(), cmsSigCmykData);
  cmsSetPCS(cmyk.get(), cmsSigLabData);
  ASSERT_TRUE(orx::serializeProfile(cmyk.get(), app().embeddedProfileBytes));
  app().parameters->applyParameterSet();
  // Exactly one alert, after which both the embedded bytes and the input profile are the sRGB
  // built-in.
  EXPECT_EQ(dialogs.texts,
            std::vector<std::string>{"Warning: this image is not an RGB image. Kelvanta "
                                     "(currently) requires RGB encoded images for proper "
                                     "operation."});
  EXPECT_EQ(described(app().embeddedProfileBytes), "sRGB G2.2 D65");
  EXPECT_EQ(orx::profileDescription(app().colourState.inputProfile()), "sRGB G2.2 D65");
}

TEST_F(Apply, FloatFormatsAreNoIntegerInput) {
  const struct {
    int set;
    int integer;
  } rows[] = {{0, 1}, {1, 1}, {2, 1}, {3, 0}, {4, 0}};
  // All rows run in one application, one after another, with the profile check cleared again after
  // each select.
  for (const auto& row : rows) {
    select(row.set);
    current().systemProfileCheck->value(0);
    app().parameters->applyParameterSet();
    EXPECT_EQ(app().windows->exposer->integerInput(), row.integer) << row.set;
  }
}
