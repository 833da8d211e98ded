// The project document as a value, without a display: stored projects read into a document
// and written back give the same text, and values a file should not hold are brought into
// their ranges or left out.
#include "projects/documentValue.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/json.h"
#include "tests/projects/storedProjects.h"

using orx::json::Array;
using orx::json::Object;
using orx::json::Value;

namespace {

Object storedTable() {
  Value table;
  EXPECT_TRUE(orx::json::read(orxtest::storedProjects, table));
  return table.getObj();
}

TEST(DocumentValue, StoredProjectsRoundTripUnchanged) {
  const Object table = storedTable();
  ASSERT_EQ(table.size(), 3u);
  for (const orx::json::Pair& project : table) {
    SCOPED_TRACE(project.name);
    const orx::ProjectDocument document = orx::readProjectDocument(project.value.getObj());
    EXPECT_EQ(orx::json::writeFormatted(Value(orx::writeProjectDocument(document))),
              orx::json::writeFormatted(project.value));
  }
}

TEST(DocumentValue, ReadsEveryModuleOfAStoredProject) {
  const orx::ProjectDocument d = orx::readProjectDocument(storedTable().front().value.getObj());
  EXPECT_TRUE(d.row.collapsed);
  EXPECT_EQ(d.row.created, 1300000000);
  EXPECT_EQ(d.parameterSet, "My camera");
  ASSERT_TRUE(d.images);
  EXPECT_EQ(d.images->size(), 5u);
  EXPECT_EQ(d.panorama.pano360, true);
  EXPECT_EQ(d.active, "ORXCompressor");
  ASSERT_TRUE(d.aligner && d.aligner->tripodLayers);
  EXPECT_EQ(d.aligner->tripodLayers->size(), 5u);
  ASSERT_TRUE(d.exposer && d.exposer->separation);
  EXPECT_EQ(d.exposer->active, "Separation");
  EXPECT_EQ(d.exposer->separation->anchorOpacity, 0.25);
  ASSERT_TRUE(d.whiteBalance);
  EXPECT_EQ(d.whiteBalance->blue, -0.5);
  ASSERT_TRUE(d.toneMapping && d.toneMapping->receptor && d.toneMapping->receptor->receptor);
  EXPECT_EQ(d.toneMapping->active, "Receptor");
  EXPECT_EQ(d.toneMapping->receptor->receptor->compression, 7.0);
  ASSERT_TRUE(d.toneMapping->compressor && d.toneMapping->compressor->compressor);
  EXPECT_EQ(d.toneMapping->compressor->compressor->colorContrast, 7.5);
}

// A damaged project: values beyond their ranges are clamped, numbers that are not finite
// and members of another type are left out of the document and so out of its text.
TEST(DocumentValue, DamagedValuesAreClampedOrLeftOut) {
  const double inf = std::numeric_limits<double>::infinity();
  const Object damaged{
      {"ParameterSet", 3},
      {"Images", Array{"/a.jpg", 7}},
      {"360 Pano", true},
      {"Zenith", 1},
      {"Active", "ORXExposer"},
      {"ORXAligner", Object{{"Tripod", Object{{"Layers", Array{Object{{"Horizontal", inf},
                                                                      {"Vertical", -3.0}}}}}}}},
      {"ORXExposer", Object{{"Separation", Object{{"ETR", 40.0}, {"AIT", "high"}}}}},
      {"WhiteBalance", Object{{"RedBalance", -inf}, {"BlueBalance", 30.0}}},
      {"ORXCompressor",
       Object{{"Identity", Object{{"PostProcessing", Object{{"DynamicRange", 0.0},
                                                            {"Saturation", inf},
                                                            {"CurvePL", 9}}}}}}}};
  const Object written = orx::writeProjectDocument(orx::readProjectDocument(damaged));
  const Object expected{
      {"Collapsed", false},
      {"CreationDate", 0.0},
      {"ModificationDate", 0.0},
      {"PrepareInclude", false},
      {"RenderInclude", false},
      {"Images", Array{"/a.jpg", ""}},
      {"Zenith", 1},
      {"Active", "ORXExposer"},
      {"ORXAligner", Object{{"Tripod", Object{{"Layers", Array{Object{{"Vertical", -3.0}}}}}}}},
      {"ORXExposer", Object{{"Separation", Object{{"ETR", 1.0}}}}},
      {"WhiteBalance", Object{{"BlueBalance", 2.0}}},
      {"ORXCompressor",
       Object{{"Identity", Object{{"PostProcessing", Object{{"DynamicRange", 4.0}}}}}}}};
  EXPECT_EQ(orx::json::writeFormatted(Value(written)), orx::json::writeFormatted(Value(expected)));
}

}  // namespace
