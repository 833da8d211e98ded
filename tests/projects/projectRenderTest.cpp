// The parts of a project's render built without widgets: the Tripod rows from the stored
// record, the pyramid modes a fresh Navigator settles on, the save settings of the project's
// output, and a project without images refused.
#include "projects/projectRender.h"

#include <gtest/gtest.h>

#include <cfloat>

#include "base/formatTables.h"
#include "image/model/ImageData.h"
#include "tests/image/imageTestFixture.h"

namespace {

orx::Image blankImage(int width, int height, float lightValue = FLT_MAX) {
  orx::Image image;
  image.data->placeFullPyramid(width, height);
  image.data->lightValue = lightValue;
  return image;
}

orx::TripodLayerRecord layer(std::optional<double> h, std::optional<double> v) {
  return {true, h, v};
}

}  // namespace

// A stored shift is shown in the image's display orientation and stored in its own frame,
// bounded by the image; an absent member keeps the image's shift; layers pair by path.
TEST(ProjectRenderAlignment, TripodRowsFollowTheRecordByPath) {
  const struct {
    const char* what;
    int orientation;
    int heldX, heldY;  // the image's shift before the record applies
    std::optional<double> h, v;
    bool paired;  // the layer names the image
    int x, y;
  } cases[] = {
      {"upright", 1, 0, 0, 3.0, -2.0, true, 3, -2},
      {"fractions cut toward zero", 1, 0, 0, 2.9, -1.7, true, 2, -1},
      {"mirrored", 2, 0, 0, 3.0, -2.0, true, -3, -2},
      {"quarter turn", 6, 0, 0, 3.0, -2.0, true, -2, -3},
      {"other quarter turn", 8, 0, 0, 3.0, -2.0, true, 2, 3},
      {"beyond the image", 1, 0, 0, 500.0, -500.0, true, 80, -60},
      {"not a number", 1, 0, 0, std::nan(""), 4.0, true, 0, 4},
      {"horizontal absent", 1, 5, 6, std::nullopt, 1.0, true, 5, 1},
      {"absent under a quarter turn", 6, 5, 6, std::nullopt, 1.0, true, 1, 6},
      {"another image's layer", 1, 5, 6, 3.0, 3.0, false, 5, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orx::Image image = blankImage(80, 60);
    image.data->orientation = c.orientation;
    image.data->tripodShiftX = c.heldX;
    image.data->tripodShiftY = c.heldY;
    orx::AlignerRecord record;
    record.tripodLayers.emplace();
    record.tripodLayers->push_back(std::nullopt);  // a gap keeps the places
    record.tripodLayers->push_back(layer(c.h, c.v));
    const std::vector<std::string> paths{"/elsewhere/a.jpg",
                                         c.paired ? image.fileName() : "/elsewhere/b.jpg"};
    const std::vector<orx::AlignmentSource> sources =
        orx::storedTripodSources({image}, &record, paths);
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].pyramid, &image.data->levels);
    EXPECT_EQ(sources[0].shiftX, c.x);
    EXPECT_EQ(sources[0].shiftY, c.y);
    // The image itself is not changed: the record's shift lives in the settings.
    EXPECT_EQ(image.data->tripodShiftX, c.heldX);
  }
  // Without a record every image keeps its shift.
  orx::Image image = blankImage(8, 6);
  image.data->tripodShiftX = -2;
  const auto sources = orx::storedTripodSources({image}, nullptr, {});
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].shiftX, -2);
}

TEST(ProjectRenderAlignment, TheHandheldPanelShowsOnlyWhereTheEditorOffersIt) {
  orx::AlignerRecord handheld{std::string("Handheld"), std::nullopt};
  orx::AlignerRecord tripod{std::string("Tripod"), std::nullopt};
  EXPECT_TRUE(orx::tripodPanelShown(&handheld, false));
  EXPECT_FALSE(orx::tripodPanelShown(&handheld, true));
  EXPECT_TRUE(orx::tripodPanelShown(&tripod, true));
  EXPECT_TRUE(orx::tripodPanelShown(nullptr, true));
}

// Image >= HDR >= luminance, each at least what its panel needs.
TEST(ProjectRenderAlignment, PyramidModesNestFromWhatThePanelsNeed) {
  const struct {
    const char* what;
    int blendMode;
    bool anchor;
    int toneOperator;
    orx::PyramidModes modes;
  } cases[] = {
      {"Average, Receptor", orx::blendAverageMode, false, orx::receptorOperator, {1, 1, 1}},
      {"Creative", orx::blendCreativeMode, false, orx::identityOperator, {2, 2, 1}},
      {"Separation without anchor", orx::blendSeparationMode, false, orx::receptorOperator,
       {1, 1, 1}},
      {"Separation with anchor", orx::blendSeparationMode, true, orx::receptorOperator,
       {2, 2, 1}},
      {"Compressor", orx::blendAverageMode, false, orx::compressorOperator, {3, 3, 3}},
      {"Creative and Compressor", orx::blendCreativeMode, false, orx::compressorOperator,
       {3, 3, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orx::RenderSettings s;
    s.blendMode = c.blendMode;
    s.toneOperator = c.toneOperator;
    s.separation.rows.resize(2);
    s.separation.rows[1].anchor = c.anchor;
    const orx::PyramidModes m = orx::navigatorPyramidModes(s);
    EXPECT_EQ(m.image, c.modes.image);
    EXPECT_EQ(m.hdr, c.modes.hdr);
    EXPECT_EQ(m.luminance, c.modes.luminance);
  }
}

TEST(ProjectRenderAlignment, PanoramaSwitchesComeFromTheRecordAndAbsentOnesAreOff) {
  const orx::SceneState on = orx::panoramaScene({true, true, std::nullopt});
  EXPECT_TRUE(on.pano360);
  EXPECT_TRUE(on.zenith);
  EXPECT_FALSE(on.nadir);
  const orx::SceneState none = orx::panoramaScene({});
  EXPECT_FALSE(none.pano360 || none.zenith || none.nadir);
}

// The set's format with its group's compression, the Navigator's display levels, the save
// panel's choices, and the darkest image's size and metadata.
TEST(ProjectRenderSave, SaveSettingsComeFromTheSetThePreferencesAndTheDarkestImage) {
  orx::ProjectOutput output;
  output.compressionByGroup = {{orx::outputFormats.at("TIFF 16").group, "LZW"},
                               {orx::outputFormats.at("JPEG").group, "87"}};
  output.displayDynamicRange = 7;
  output.save = {false, true, "300", "150"};
  const orx::Image bright = blankImage(40, 30, 12.0f), dark = blankImage(40, 30, 14.0f);
  const struct {
    const char* format;
    const char* compression;
    double ev;
    double black;
  } cases[] = {
      {"TIFF 16", "LZW", 7, 512.0},
      {"JPEG", "87", 10, 64.0},
      {"no such format", "LZW", 0, 65536.0 / 65535.0},  // written as TIFF 16
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    output.choice.format = c.format;
    output.displayDynamicRange = c.ev;
    const orx::SaveSettings s =
        orx::projectSaveSettings(output, {bright, dark}, true, "/out/picture.tif");
    EXPECT_EQ(s.path, "/out/picture.tif");
    EXPECT_TRUE(s.temporaryPath.empty());
    EXPECT_EQ(s.compression, c.compression);
    EXPECT_DOUBLE_EQ(s.displayLevels.black, c.black);
    EXPECT_DOUBLE_EQ(s.displayLevels.white, 65536.0);
    EXPECT_EQ(s.width, 40);
    EXPECT_EQ(s.height, 30);
    EXPECT_TRUE(s.panorama);
    EXPECT_FALSE(s.copyMetadata);
    EXPECT_TRUE(s.overrideResolution);
    EXPECT_EQ(s.xResolution, "300");
    EXPECT_EQ(s.yResolution, "150");
    EXPECT_EQ(s.metadataSource, dark.fileName());  // the higher light value is the darker
  }
  EXPECT_EQ(orx::projectSaveSettings(output, {}, false, "/out/a.tif").width, 0);
}

// A project without an opened image names the file it could not write.
TEST(ProjectRenderSave, AProjectWithoutImagesIsRefusedWithTheFileNamed) {
  orx::ProjectRenderInput in;
  std::string error;
  EXPECT_FALSE(orx::renderProjectToFile(in, "/out/empty.tif", error));
  EXPECT_NE(error.find("/out/empty.tif"), std::string::npos) << error;
}
