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

// A list that names an image more than once (a hand-edited or merged file) is taken as the
// panel makes it: each image once in its first place, the Tripod layer of that place (they
// pair by place) and the first blending layer of each path; a list without repeats stays.
TEST(DocumentValue, AnImageListedTwiceIsTakenOnceWithItsFirstLayers) {
  const auto tripod = [](double h) { return Object{{"Horizontal", h}}; };
  const auto layer = [](int visible, const std::string& path) {
    return Object{{"Visibility", visible}, {"Path", path}};
  };
  const struct {
    const char* what;
    Array images, tripodLayers, averageLayers;
    bool repeated;
    Array keptImages, keptTripod, keptAverage;
  } cases[] = {
      {"a listed twice", Array{"/a", "/b", "/c", "/a"},
       Array{tripod(5), tripod(10), tripod(15), tripod(20)},
       Array{layer(0, "/a"), layer(1, "/b"), layer(1, "/a"), layer(0, "/c")}, true,
       Array{"/a", "/b", "/c"}, Array{tripod(5), tripod(10), tripod(15)},
       Array{layer(0, "/a"), layer(1, "/b"), layer(0, "/c")}},
      {"a listed three times, b twice", Array{"/a", "/a", "/b", "/a", "/b"},
       Array{tripod(1), tripod(2), tripod(3), tripod(4), tripod(5), tripod(6)},
       Array{layer(0, "/b"), layer(1, "/a"), layer(1, "/b"), Object{{"Visibility", 0}}}, true,
       Array{"/a", "/b"}, Array{tripod(1), tripod(3)},
       Array{layer(0, "/b"), layer(1, "/a"), Object{{"Visibility", 0}}}},
      {"each once", Array{"/a", "/b"}, Array{tripod(5), tripod(10), tripod(15)},
       Array{layer(0, "/a"), layer(1, "/a")}, false,
       Array{"/a", "/b"}, Array{tripod(5), tripod(10), tripod(15)},
       Array{layer(0, "/a"), layer(1, "/a")}},
  };
  const auto project = [](const Array& images, const Array& tripodLayers,
                          const Array& averageLayers) {
    return Object{{"Images", images},
                  {"Active", "ORXAligner"},
                  {"ORXAligner", Object{{"Tripod", Object{{"Layers", tripodLayers}}}}},
                  {"ORXExposer", Object{{"Average", Object{{"Layers", averageLayers}}}}}};
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    orx::ProjectDocument d = orx::readProjectDocument(project(c.images, c.tripodLayers, c.averageLayers));
    EXPECT_EQ(orx::takeEachImageOnce(d), c.repeated);
    const orx::ProjectDocument expected =
        orx::readProjectDocument(project(c.keptImages, c.keptTripod, c.keptAverage));
    EXPECT_EQ(orx::json::writeFormatted(Value(orx::writeProjectDocument(d))),
              orx::json::writeFormatted(Value(orx::writeProjectDocument(expected))));
  }
}

}  // namespace
