// The module settings records read from and written to their stored JSON without a display:
// each value brought into its range, numbers that are not finite and members of another type
// refused, and every member written back under its key in the order the files hold.
#include "engine/records/blendingRecords.h"
#include "engine/records/toneMappingRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "base/evRange.h"
#include "base/json.h"
#include "engine/RenderSettings.h"

using orx::json::Array;
using orx::json::Object;
using orx::json::Value;

namespace {

// Non-finite inputs for the refusal cases; every use of them expects nullopt.
const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// A stored member and what the record holds after reading it (nullopt: refused).
struct RealCase {
  const char* what;
  // The JSON value placed under the member's key: a number, a non-finite real, text or a bool.
  Value stored;
  std::optional<double> read;
};

// Each number read through one record member.
struct RealMember {
  const char* name;
  std::function<Object(Value)> section;          // the section holding the value
  // Extracts the member from the record read from the built section; several readers dereference
  // optionals unchecked, so they rely on the section producing them.
  std::function<std::optional<double>(const Object&)> read;
  std::vector<RealCase> cases;
};

// The ranges the cases encode: ETR [0, 1], AIT [0, 6], AIP [1, 5], RedBalance [-2, 2], Exposure
// [-8, 16], DynamicRange [4, 16], Saturation [0, 2], Compression [0, 10], Smoothing [1, 10],
// GlobalContrast [-5, 5], ColorContrast at most 10.
std::vector<RealMember> realMembers() {
  // Wraps a value as one key of a Separation section, the shape readExposer reads.
  const auto separation = [](const char* key) {
    return [key](Value v) { return Object{{"Separation", Object{{key, v}}}}; };
  };
  const auto readSeparation = [](std::optional<double> orx::SeparationRecord::*m) {
    // Dereferences the separation optional unchecked; every case built with separation() has a
    // Separation section, so it is present.
    return [m](const Object& o) { return (*orx::readExposer(o).separation).*m; };
  };
  // post and block build the same one-member top-level object; the name only tells which reader
  // takes it.
  const auto post = [](const char* key) {
    return [key](Value v) { return Object{{key, v}}; };
  };
  const auto readPost = [](std::optional<double> orx::PostProcessingRecord::*m) {
    return [m](const Object& o) { return orx::readPostProcessing(o).*m; };
  };
  const auto block = [](const char* key) {
    return [key](Value v) { return Object{{key, v}}; };
  };
  // Separation limits clamp at twice this value either way, as the far below and far above cases
  // expect.
  const double evLimit = orx::evLimit;
  // Integers such as 1 and 9 are read as reals, while text and bools are refused even when they
  // look numeric; BlackPoint 3.5 and WhitePoint -3.5 stay, so each is clamped only to its own
  // bounds, not against the other.
  return {
      {"ETR", separation("ETR"), readSeparation(&orx::SeparationRecord::transitionRange),
       {{"inside", 0.7, 0.7}, {"above", 7.0, 1.0}, {"below", -1, 0.0}, {"integer", 1, 1.0},
        {"infinite", inf, std::nullopt}, {"NaN", nan, std::nullopt},
        {"text", "0.5", std::nullopt}, {"bool", true, std::nullopt}}},
      {"AIT", separation("AIT"), readSeparation(&orx::SeparationRecord::anchorOpacity),
       {{"above", 60.0, 6.0}, {"below", -3.0, 0.0}, {"-infinite", -inf, std::nullopt}}},
      {"AIP", separation("AIP"), readSeparation(&orx::SeparationRecord::noiseSuppression),
       {{"above", 9, 5.0}, {"below", 0, 1.0}, {"inside", 3, 3.0}}},
      {"Separation limit",
       [](Value v) {
         // The limit sits three levels deep: Separation, the first entry of its Layers, then that
         // layer's own Separation object keyed by channel.
         return Object{{"Separation",
                        Object{{"Layers", Array{Object{{"Separation", Object{{"Green", v}}}}}}}}};
       },
       [](const Object& o) {
         // Green comes back as limits[1]; the layer list and the first layer's optional are both
         // dereferenced without checks.
         return (*(*orx::readExposer(o).separation->layers)[0]).limits[1];
       },
       {{"inside", -2.5, -2.5}, {"below the merged range", -16.0, -16.0},
        {"far below", -99.0, -2 * evLimit}, {"far above", 99.0, 2 * evLimit},
        {"NaN", nan, std::nullopt}}},
      {"Tripod shift",
       [](Value v) {
         // Horizontal shift of the first tripod layer: a huge value clamps to
         // BlendingRanges::shiftLimit, while infinity is refused.
         return Object{{"Tripod", Object{{"Layers", Array{Object{{"Horizontal", v}}}}}}};
       },
       [](const Object& o) { return (*(*orx::readAligner(o).tripodLayers)[0]).horizontal; },
       {{"inside", -12.0, -12.0}, {"huge", 1e300, orx::BlendingRanges::shiftLimit},
        {"infinite", inf, std::nullopt}}},
      {"RedBalance", post("RedBalance"),
       [](const Object& o) { return orx::readWhiteBalance(o).red; },
       {{"inside", 0.25, 0.25}, {"above", 9.0, 2.0}, {"below", -9.0, -2.0},
        {"NaN", nan, std::nullopt}}},
      {"Exposure", post("Exposure"), readPost(&orx::PostProcessingRecord::exposure),
       {{"above", 100.0, 16.0}, {"below", -100.0, -8.0}, {"infinite", inf, std::nullopt}}},
      {"DynamicRange", post("DynamicRange"), readPost(&orx::PostProcessingRecord::dynamicRange),
       {{"zero", 0.0, 4.0}, {"above", 40.0, 16.0}}},
      {"BlackPoint", post("BlackPoint"), readPost(&orx::PostProcessingRecord::blackPoint),
       {{"below", -9.0, -5.0}, {"far right stays", 3.5, 3.5}}},
      {"WhitePoint", post("WhitePoint"), readPost(&orx::PostProcessingRecord::whitePoint),
       {{"above", 9.0, 5.0}, {"far left stays", -3.5, -3.5}}},
      {"Saturation", post("Saturation"), readPost(&orx::PostProcessingRecord::saturation),
       {{"above", 3.0, 2.0}, {"below", -1.0, 0.0}, {"NaN", nan, std::nullopt}}},
      {"Receptor Compression", post("Compression"),
       [](const Object& o) { return orx::readReceptor(o).compression; },
       {{"above", 11.0, 10.0}, {"below", -1.0, 0.0}}},
      {"Smoothing", block("Smoothing"),
       [](const Object& o) { return orx::readCompressorTone(o).smoothing.value; },
       {{"zero", 0.0, 1.0}, {"above", 30.0, 10.0}, {"infinite", inf, std::nullopt}}},
      {"GlobalContrast", block("GlobalContrast"),
       [](const Object& o) { return orx::readCompressorTone(o).globalContrast.value; },
       {{"above", 8.0, 5.0}, {"below", -8.0, -5.0}}},
      {"ColorContrast", block("ColorContrast"),
       [](const Object& o) { return orx::readCompressorTone(o).colorContrast; },
       {{"above", 12.0, 10.0}, {"string", "5", std::nullopt}}},
  };
}

// Every case goes through its member's section builder and reader, and the trace names member and
// case on a failure.
TEST(ModuleRecords, NumbersAreBroughtIntoTheirRangeAndNonFiniteOnesRefused) {
  for (const RealMember& member : realMembers()) {
    for (const RealCase& c : member.cases) {
      SCOPED_TRACE(std::string(member.name) + ": " + c.what);
      // Comparing optionals checks a clamped value and a refusal with one expression.
      EXPECT_EQ(member.read(member.section(c.stored)), c.read);
    }
  }
}

// Integers that pick an item: a list position is clamped into the list; a spline kind or
// axis scaling outside its range names nothing and is refused.
TEST(ModuleRecords, ChoicesAreClampedOrRefused) {
  struct Case {
    const char* what;
    std::function<std::optional<int>(Value)> read;
    Value stored;
    std::optional<int> expected;
  } cases[] = {
      {"preset above the list", [](Value v) {
         // PresetCurve clamps into 0 to 4 under both Average and Creative.
         return orx::readExposer(Object{{"Average", Object{{"PresetCurve", v}}}}).average->presetCurve;
       }, 17, 4},
      {"preset below the list", [](Value v) {
         return orx::readExposer(Object{{"Creative", Object{{"PresetCurve", v}}}}).creative->presetCurve;
       }, -3, 0},
      {"preset as a real", [](Value v) {
         // A real is refused as a preset position, even when it is whole.
         return orx::readExposer(Object{{"Average", Object{{"PresetCurve", v}}}}).average->presetCurve;
       }, 2.0, std::nullopt},
      {"curve tab", [](Value v) {
         // CurveTab clamps to 2, its last position.
         return orx::readExposer(Object{{"Creative", Object{{"CurveTab", v}}}}).creative->curveTab;
       }, 5, 2},
      {"spline kind inside", [](Value v) {
         // CurvePL 3 is taken as it stands, while 7 names no spline kind and is refused.
         return orx::readPostProcessing(Object{{"CurvePL", v}}).curveLinkage;
       }, 3, 3},
      {"spline kind outside", [](Value v) {
         return orx::readPostProcessing(Object{{"CurvePL", v}}).curveLinkage;
       }, 7, std::nullopt},
      {"spline kind as a real, truncated", [](Value v) {
         // Unlike a preset, a spline kind stored as a real is taken and truncated: 2.7 gives 2.
         return orx::readCompressorTone(Object{{"SmoothingCurvePL", v}}).smoothing.curveLinkage;
       }, 2.7, 2},
      {"axis scaling outside", [](Value v) {
         // -1 names no axis scaling and is refused, not clamped to 0.
         return orx::readPostProcessing(Object{{"CurveLAS", v}}).axisScaling;
       }, -1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.read(c.stored), c.expected);
  }
}

// The same four arrays go through a post-processing curve and a layer weighting curve; one bad
// entry refuses the whole curve, while the integer 1 in the finite case counts as a number.
TEST(ModuleRecords, CurvesWithAnEntryThatIsNotAFiniteNumberAreRefused) {
  struct Case {
    const char* what;
    Array stored;
    bool taken;
  } cases[] = {
      {"finite", Array{0.0, 0.1, 1, 0.9}, true},
      {"NaN", Array{0.0, nan, 1.0, 0.9}, false},
      {"infinite", Array{0.0, 0.1, inf, 0.9}, false},
      {"text", Array{0.0, "0.1", 1.0, 0.9}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const orx::PostProcessingRecord r = orx::readPostProcessing(Object{{"Curve", c.stored}});
    EXPECT_EQ(r.curve.has_value(), c.taken);
    const orx::ExposerRecord e = orx::readExposer(
        Object{{"Average", Object{{"Layers", Array{Object{{"WeightingCurve", c.stored}}}}}}});
    // Dereferences the layer list and its first layer; both exist because the stored array holds
    // one object.
    EXPECT_EQ((*e.average->layers)[0]->weightingCurve.has_value(), c.taken);
  }
}

// Switches: integers and bools; each written in the form its file holds.
TEST(ModuleRecords, SwitchesReadFromIntegersAndBools) {
  // Visibility 0 reads as false and WhiteBalanceReference 2 as true, so a nonzero integer other
  // than 1 also switches on.
  const orx::ExposerRecord e = orx::readExposer(Object{
      {"Average", Object{{"ColorPlus", true},
                         {"Layers", Array{Object{{"Visibility", 0}, {"WhiteBalanceReference", 2}}}}}}});
  EXPECT_EQ(e.average->colorPlus, true);
  EXPECT_EQ((*e.average->layers)[0]->visibility, false);
  EXPECT_EQ((*e.average->layers)[0]->whiteBalanceReference, true);
  Object written;
  orx::writeExposer(e, written);
  const Object& average = orx::findMember(written, "Average").getObj();
  // ColorPlus, read from true, is written back as the integer 1.
  EXPECT_EQ(orx::findMember(average, "ColorPlus"), Value(1));
}

// Members the object lacks stay absent, so that applying the record leaves their controls;
// a layer that is not an object keeps its place.
TEST(ModuleRecords, AbsentMembersStayAbsentAndLayersKeepTheirPlaces) {
  // ETR is stored as null and the first layer as null; the second layer holds only Anchor 1.
  const orx::ExposerRecord e = orx::readExposer(Object{
      {"Active", "Separation"},
      {"Separation", Object{{"ETR", Value()}, {"Layers", Array{Value(), Object{{"Anchor", 1}}}}}}});
  EXPECT_EQ(e.active, "Separation");
  EXPECT_FALSE(e.average);
  ASSERT_TRUE(e.separation);
  // A null value leaves the member absent instead of refusing the whole section.
  EXPECT_FALSE(e.separation->transitionRange);
  ASSERT_EQ(e.separation->layers->size(), 2u);
  // The null layer stays as an empty slot, so the second layer keeps index 1.
  EXPECT_FALSE((*e.separation->layers)[0]);
  EXPECT_EQ((*e.separation->layers)[1]->anchor, true);
  // Without its own Separation object the layer has no limits.
  EXPECT_FALSE((*e.separation->layers)[1]->hasLimits);
}

// The tables' defaults are the engine's: a project without a value renders as a fresh panel.
TEST(ModuleRecords, DefaultsAgreeWithTheEngineSnapshot) {
  // Default-constructed engine settings are the reference each record default is compared against.
  const orx::SeparationSettings engine;
  const orx::SeparationRecord separation = orx::defaultSeparation();
  EXPECT_EQ(separation.transitionRange, engine.transitionRange);
  EXPECT_EQ(separation.anchorOpacity, engine.anchorOpacity);
  EXPECT_EQ(separation.noiseSuppression, engine.noiseSuppression);
  const orx::MappingSettings mapping;
  EXPECT_EQ(orx::defaultPostProcessing().saturation, mapping.saturation);
  EXPECT_EQ(orx::defaultCompressorTone().colorContrast, mapping.colorContrast);
  // White balance defaults are checked on the red member only.
  EXPECT_EQ(orx::defaultWhiteBalance().red, orx::WhiteBalance().red);
}

// Written objects hold their members in the order the program has always written them, and
// read back to the same text.
TEST(ModuleRecords, SectionsWriteInStoredOrderAndReadBackUnchanged) {
  // Integer members such as CurveExpand and CurvePL are stored as integers and reals such as
  // DynamicRange 9.0 as reals, so the text comparison below also checks each value's form, as far
  // as the formatter tells them apart.
  const Object toneMapping{
      {"Active", "Compressor"},
      {"Identity", Object{{"PostProcessing", Object{{"Exposure", 1.5}, {"DynamicRange", 9.0},
                                                    {"BlackPoint", -0.5}, {"WhitePoint", 0.25},
                                                    {"Brightness", 0.1}, {"Contrast", -0.2},
                                                    {"CurveExpand", 1},
                                                    {"Curve", Array{0.0, 0.0, 1.0, 1.0}},
                                                    {"CurvePL", 1}, {"CurveLAS", 1},
                                                    {"Saturation", 1.2}}}}},
      {"Receptor", Object{{"ToneMapping", Object{{"Compression", 7.0}, {"Brightness", 4.0}}}}},
      {"Compressor",
       Object{{"ToneMapping",
               Object{{"GlobalContrast", 1.0}, {"GlobalContrastExpand", 0},
                      {"GlobalContrastActive", "Frequency"},
                      {"GlobalContrastFrequencyCurve", Array{0.0, 0.5, 1.0, 0.5}},
                      {"GlobalContrastFrequencyCurvePL", 2}, {"LocalContrast", -1.0},
                      {"LocalContrastExpand", 1}, {"LocalContrastActive", "Frequency"},
                      {"LocalContrastFrequencyCurve", Array{0.0, 0.5, 1.0, 0.5}},
                      {"LocalContrastFrequencyCurvePL", 1}, {"ColorContrast", 6.0},
                      {"Smoothing", 4.0}, {"SmoothingExpand", 1},
                      {"SmoothingCurve", Array{0.0, 1.0, 1.0, 1.0}}, {"SmoothingCurvePL", 1}}}}}};
  Object written;
  // Reads and writes back in one step; a member dropped, reordered or reformatted changes the text
  // compared on the next line.
  orx::writeToneMapping(orx::readToneMapping(toneMapping), written);
  EXPECT_EQ(orx::json::writeFormatted(Value(written)), orx::json::writeFormatted(Value(toneMapping)));

  // Covers every Exposer section, including a Creative layer with only Visibility and Path, and
  // the xDOF section.
  const Object exposer{
      {"Active", "Creative"},
      {"Average", Object{{"Exposure", "Exif"}, {"PresetCurve", 2}, {"ColorPlus", 1},
                         {"Layers", Array{Object{{"Visibility", 1}, {"WhiteBalanceReference", 0},
                                                 {"WeightingCurve", Array{0.0, 0.0, 1.0, 1.0}},
                                                 {"Path", "/a.jpg"}}}}}},
      {"Separation",
       Object{{"Exposure", "Auto"}, {"ETR", 0.5}, {"AIT", 3.0}, {"AIP", 2.0},
              {"Layers", Array{Object{{"Visibility", 1}, {"WhiteBalanceReference", 1},
                                      {"Anchor", 0},
                                      {"Separation", Object{{"Red", -1.0}, {"Green", -1.5},
                                                            {"Blue", -2.0}}},
                                      {"Path", "/a.jpg"}}}}}},
      {"Creative", Object{{"PresetCurve", 0}, {"HistogramScaling", 1}, {"CurveTab", 2},
                          {"IntensityCurve", Array{0.0, 1.0, 1.0, 1.0}},
                          {"SaturationCurve", Array{0.0, 0.5, 1.0, 0.5}},
                          {"ContrastCurve", Array{0.0, 0.5, 1.0, 0.5}},
                          {"Layers", Array{Object{{"Visibility", 0}, {"Path", "/a.jpg"}}}}}},
      {"xDOF", Object{{"Layers", Array{Object{{"Visibility", 1}, {"Path", "/a.jpg"}}}}}}};
  // The object is reused, so it is emptied before the second write; otherwise the Tone Mapping
  // members would stay in front.
  written.clear();
  orx::writeExposer(orx::readExposer(exposer), written);
  EXPECT_EQ(orx::json::writeFormatted(Value(written)), orx::json::writeFormatted(Value(exposer)));
}

}  // namespace
