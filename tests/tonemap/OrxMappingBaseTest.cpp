/*
 * Tests the tone-mapping panel base through a simplexMappingUI shown in a window. The tests check
 * how Exposure, Dynamic Range, Black Point and White Point move the curve's visible frame. They
 * check that the lookup built from toneLutParams matches the curve as drawn for each curve kind,
 * and that rerangeToneCurve on a copy matches the panel's own re-ranging to the bit. They also
 * check how post-processing is saved, loaded, bounded and flagged as changed. The fixture logs
 * signal_changed and signal_post_processing_changed, so tests can check that loads and direct
 * setter calls stay silent. A last test checks a receptor panel's settings load and save on their
 * own.
 */
#include "tonemap/OrxMappingBase.h"

#include <FL/Fl.H>

#include <cfloat>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/tonemap/toneLut.h"
#include "plot/Orx_Histogram.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "plot/OrxHistogramAxisScaling.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tonemap/identityMappingUI.h"
#include "tonemap/receptorMappingUI.h"
#include "tonemap/simplexMappingUI.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Round_Button.h"

namespace {

using orx::json::Object;
using orx::json::Type;
using orx::json::Value;

class MappingTest : public ToolkitTest {
public:
  void SetUp() override {
    ToolkitTest::SetUp();
    window->size(460, 760);
    panel = new simplexMappingUI(0, 0, 416, 740);
    panel->connectSignals();
    panel->signal_changed.connect([this] { log.push_back("changed"); });
    panel->signal_post_processing_changed.connect([this] { log.push_back("post-processing"); });
    show();
  }

  OrxMappingBase::Frame frame() const { return panel->visibleRange(); }

  simplexMappingUI* panel = nullptr;
};

// Centre of cell i of a 4097-cell table on a unit span, cells numbered from 1: u(1) = 0.5/4097 and
// u(4097) = 4096.5/4097.
double u(int i) { return (i - 0.5) / 4097; }

TEST_F(MappingTest, ControlsMoveTheCurveFrame) {
  struct Case {
    const char* name;
    std::function<void(OrxMappingBase&)> change;
    OrxMappingBase::Frame expected;
    double blackPoint, whitePoint;  // as the controls show them
  };
  // Each case starts from the defaults with input range -4..8, which give the frame -12, 0, -8, 0
  // of the last case. The held points keep 0.1 EV of window: black point 20 is held at 11.9,
  // lifting the lower end from -12 to -0.1; white point -20 is held at -11.9, lowering the upper
  // end from 0 to -11.9; after black point 4 the lower end is -8, so white point -10 is held at
  // -7.9.
  const std::vector<Case> cases = {
      {"exposure 1", [](OrxMappingBase& p) { p.onExposureChanged(1); }, {-12, 0, -7, 1}, 0, 0},
      {"then dynamic range 10",
       [](OrxMappingBase& p) {
         p.onExposureChanged(1);
         p.onDynamicRangeChanged(10);
       },
       {-12, 0, -9, 1}, 0, 0},
      {"black point beyond the window stops 0.1 EV short",
       [](OrxMappingBase& p) { p.onBlackPointChanged(20); }, {-0.1, 0, -8, 0}, 11.9, 0},
      {"white point beyond the window stops 0.1 EV short",
       [](OrxMappingBase& p) { p.onWhitePointChanged(-20); }, {-12, -11.9, -8, 0}, 0, -11.9},
      {"black point then white point share the window",
       [](OrxMappingBase& p) {
         p.onBlackPointChanged(4);
         p.onWhitePointChanged(-10);
       },
       {-8, -7.9, -8, 0}, 4, -7.9},
      {"a flat image keeps the previous range",
       [](OrxMappingBase& p) { p.setInputRange(3, 3); }, {-12, 0, -8, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->onDefaults();
    panel->setInputRange(-4, 8);
    c.change(*panel);
    const OrxMappingBase::Frame f = frame();
    EXPECT_NEAR(f.xmin, c.expected.xmin, 1e-9);
    EXPECT_NEAR(f.xmax, c.expected.xmax, 1e-9);
    EXPECT_NEAR(f.ymin, c.expected.ymin, 1e-9);
    EXPECT_NEAR(f.ymax, c.expected.ymax, 1e-9);
    EXPECT_NEAR(panel->blackPoint->input->value(), c.blackPoint, 1e-9);
    EXPECT_NEAR(panel->blackPoint->slider->value(), c.blackPoint, 1e-9);
    EXPECT_NEAR(panel->whitePoint->input->value(), c.whitePoint, 1e-9);
  }
}

TEST_F(MappingTest, TheToneLutIsTheCurveAsDrawn) {
  panel->setInputRange(-4, 8);
  panel->setCurveCollapsed(true);
  panel->toneLut = orx::buildToneLut(panel->toneLutParams());
  ASSERT_TRUE(panel->toneLut);
  EXPECT_DOUBLE_EQ(panel->toneLut->lower, -12.0);
  // Collapsed, the lookup is the straight line from -8 to 0 over a table starting at -12: cell 1
  // holds -8 + 8 * 0.5/4097 and cell 4097 lies just under 0.
  for (int i = 1; i <= 4097; ++i)
    ASSERT_NEAR(panel->toneLut->cells[std::size_t(i)], -8 + 8 * u(i), 1e-9) << i;

  // Expanded, the default diagonal moves with Exposure exactly once.
  panel->setCurveCollapsed(false);
  panel->onExposureChanged(1);
  panel->toneLut = orx::buildToneLut(panel->toneLutParams());
  // Sampling every 128th cell checks 33 cells, 1 through 4097.
  for (int i = 1; i <= 4097; i += 128)
    ASSERT_NEAR(panel->toneLut->cells[std::size_t(i)], -7 + 8 * u(i), 1e-9) << i;

  // An edited curve over a narrowed window: each cell is the curve's value there.
  panel->toneCurve->setPoints({TMarker(-12, -7, 25), TMarker(-6, -5, 25), TMarker(0, 1, 25)},
                              false);
  // Black point 2 moves the table's lower end from -12 to -10, so each sampled cell is compared
  // with the curve evaluated at its own centre rather than with a formula.
  panel->onBlackPointChanged(2);
  panel->toneLut = orx::buildToneLut(panel->toneLutParams());
  const orx::CellTable& lut = *panel->toneLut;
  EXPECT_DOUBLE_EQ(lut.lower, -10.0);
  for (int i = 1; i <= 4097; i += 128)
    ASSERT_NEAR(lut.cells[std::size_t(i)], panel->toneCurve->eval(lut.centre(i)), 1e-6) << i;
}

// The round button of the point-linkage switch labelled `label`.
Fl_Widget* linkageButton(OrxCurvePointLinkage* linkage, const std::string& label) {
  // Returns the first round-button child whose label matches, or nullptr when none does; children
  // of any other type fail the cast and are skipped.
  for (int i = 0; i < linkage->children(); ++i)
    if (dynamic_cast<Orx_Round_Button*>(linkage->child(i)) && linkage->child(i)->label() == label)
      return linkage->child(i);
  return nullptr;
}

// Whatever kind the tone curve shows, the lookup's cells are that curve where the editor
// draws it: "Line" and "Spline" clicked on the point-linkage switch, the two other kinds as a
// stored file gives them.
TEST_F(MappingTest, TheToneLutFollowsTheKindTheCurveShows) {
  const struct {
    const char* name;
    std::function<void(OrxMappingBase&)> choose;
    int kind;
  } cases[] = {
      {"Line", [this](OrxMappingBase& p) { click(linkageButton(p.pointLinkage, "Line")); }, 0},
      {"Spline",
       [this](OrxMappingBase& p) {
         // Clicking Line first makes the Spline click a change of kind, from 0 to 1.
         click(linkageButton(p.pointLinkage, "Line"));
         click(linkageButton(p.pointLinkage, "Spline"));
       },
       1},
      {"stored quadratic",
       [](OrxMappingBase& p) { p.loadPostProcessing(Object{{"P", Object{{"CurvePL", 2}}}}, "P"); }, 2},
      {"stored quintic",
       [](OrxMappingBase& p) { p.loadPostProcessing(Object{{"P", Object{{"CurvePL", 3}}}}, "P"); }, 3},
  };
  std::vector<std::vector<double>> tables;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    panel->onDefaults();
    panel->setInputRange(-4, 8);
    // The four points do not lie on one line, so the kinds can give different tables; the pairwise
    // check after the loop requires all four to differ.
    panel->toneCurve->setPoints({TMarker(-12, -8, 25), TMarker(-8.5, -4.5, 25), TMarker(-5, -5, 25),
                                 TMarker(0, 0, 25)},
                                false);
    // Guards the Line button's lookup before any case clicks it.
    ASSERT_TRUE(linkageButton(panel->pointLinkage, "Line"));
    c.choose(*panel);
    ASSERT_EQ(panel->toneCurve->splineKind(), c.kind);
    panel->toneLut = orx::buildToneLut(panel->toneLutParams());
    const orx::CellTable& lut = *panel->toneLut;
    for (int i = 1; i <= 4097; ++i)
      ASSERT_NEAR(lut.cells[std::size_t(i)], panel->toneCurve->eval(lut.centre(i)), 1e-9) << i;
    tables.push_back(lut.cells);
  }
  // Each pair of the four tables must differ, so no kind gives the same lookup as another.
  for (std::size_t a = 0; a < tables.size(); ++a)
    for (std::size_t b = a + 1; b < tables.size(); ++b) EXPECT_NE(tables[a], tables[b]) << a << " " << b;
}

// The render task re-ranges a copy of the curve to a newly measured input range; the panel
// re-ranges its own afterwards. Both must give the same lookup to the last bit, for the
// Identity panel (whose Dynamic Range follows the range) and another, edited or not.
TEST_F(MappingTest, TheEngineFollowsANewInputRangeAsThePanelDoes) {
  identityMappingUI* identity = new identityMappingUI(0, 0, 416, 740);
  window->add(identity);
  identity->connectSignals();
  struct Case {
    const char* name;
    OrxMappingBase* panel;
    std::function<void(OrxMappingBase&)> edit;
  };
  const auto edited = [](OrxMappingBase& p) {
    p.toneCurve->setPoints({TMarker(-11, -7.5, 25), TMarker(-5, -4, 25), TMarker(0, 0.5, 25)},
                           false);
    p.onExposureChanged(0.7);
    p.onBlackPointChanged(1.3);
    p.brightness->input->value(1.5);
  };
  const auto collapsed = [](OrxMappingBase& p) { p.setCurveCollapsed(true); };
  const std::vector<Case> cases = {
      {"simplex defaults", panel, [](OrxMappingBase&) {}},
      {"simplex edited", panel, edited},
      {"simplex collapsed", panel, collapsed},
      {"identity defaults", identity, [](OrxMappingBase&) {}},
      {"identity exposure", identity, [](OrxMappingBase& p) { p.onExposureChanged(2.2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.panel->resetDefaults();
    c.panel->setInputRange(-4, 8);
    c.edit(*c.panel);
    for (const auto& range : {std::make_pair(-2.5, 3.25), std::make_pair(-9.0, 7.0),
                              std::make_pair(1.0, 1.0)}) {
      // The engine's result is taken from the panel's values before setInputRange changes them, so
      // both start from the same state; the three ranges run in sequence, each starting from the
      // last, and end on the flat range 1..1.
      const orx::ToneCurveState engine = orx::rerangeToneCurve(c.panel->toneCurveValues(),
                                                          range.first, range.second);
      c.panel->setInputRange(range.first, range.second);
      const orx::ToneCurveState shown = c.panel->toneCurveValues();
      // Exact equality, with no tolerance: the points, both frames and every lookup cell must
      // match to the bit.
      EXPECT_EQ(engine.points, shown.points);
      const auto frame = [](const orx::CurveFrame& f) {
        return std::vector<double>{f.xmin, f.ymin, f.xmax, f.ymax};
      };
      EXPECT_EQ(frame(engine.visible), frame(shown.visible));
      EXPECT_EQ(frame(engine.reference), frame(shown.reference));
      EXPECT_EQ(orx::buildToneLut(orx::toneLutParams(engine))->cells,
                orx::buildToneLut(c.panel->toneLutParams())->cells);
    }
  }
}

// After a render the panel gets the new mapping histogram and keeps a copy of its own.
TEST_F(MappingTest, TheEngineReadsTheSettingsAndShowsItsHistogram) {
  panel->setInputRange(-4, 8);
  panel->onSaturationChanged(1.4);
  panel->toneLut = orx::buildToneLut(panel->toneLutParams());
  const orx::MappingSettings settings = panel->mappingSettings();
  EXPECT_DOUBLE_EQ(settings.saturation, 1.4);
  EXPECT_DOUBLE_EQ(settings.colorContrast, 5.0);
  EXPECT_EQ(settings.toneLut, panel->toneLut);

  auto histogram = std::make_shared<orx::CellTable>(4097, -12.0, 0.0);
  histogram->cells[1000] = 7.0;
  // 3.5 becomes the upper bound of the Black Point field, and -6 becomes the lower bound of the
  // White Point slider.
  panel->showMappingHistogram(histogram, 3.5, -6.0);
  // The test drops its own pointer first, so the bin read below comes from data the display holds
  // itself.
  histogram.reset();
  const Orx_Histogram_Display& display = *panel->histogramDisplay;
  ASSERT_NE(display.source, nullptr);
  EXPECT_EQ(display.source->GetBinContent(1000), 7.0);
  EXPECT_EQ(display.source->GetNbinsX(), 4097);
  EXPECT_DOUBLE_EQ(display.evMin, -12.0);
  EXPECT_DOUBLE_EQ(display.evMax, 0.0);
  EXPECT_DOUBLE_EQ(panel->blackPoint->slider->minimum(), -5.0);
  EXPECT_DOUBLE_EQ(panel->blackPoint->input->maximum(), 3.5);
  EXPECT_DOUBLE_EQ(panel->whitePoint->slider->minimum(), -6.0);
  EXPECT_DOUBLE_EQ(panel->whitePoint->input->maximum(), 5.0);
  xvfb::pump(0.1);  // the display draws its own copy
}

Value savedPostProcessing(const OrxMappingBase& p) {
  Object parent;
  p.savePostProcessing(parent);
  return orx::findMember(parent, "PostProcessing");
}

TEST_F(MappingTest, PostProcessingIsWrittenWithItsKeysInOrderAndTypes) {
  const Value saved = savedPostProcessing(*panel);
  const std::vector<std::pair<std::string, Type>> expected = {
      {"Exposure", Type::Real},   {"DynamicRange", Type::Real}, {"BlackPoint", Type::Real},
      {"WhitePoint", Type::Real}, {"Brightness", Type::Real},   {"Contrast", Type::Real},
      {"CurveExpand", Type::Int}, {"Curve", Type::Array},       {"CurvePL", Type::Int},
      {"CurveLAS", Type::Int},    {"Saturation", Type::Real}};
  const Object& o = saved.getObj();
  ASSERT_EQ(o.size(), expected.size());
  for (size_t i = 0; i < o.size(); ++i) {
    EXPECT_EQ(o[i].name, expected[i].first);
    EXPECT_EQ(o[i].value.type(), expected[i].second) << o[i].name;
  }
  // The default curve is stored as two normalised points, (0, 0) and (1, 1).
  EXPECT_EQ(orx::json::write(orx::findMember(o, "Curve")), "[0.0,0.0,1.0,1.0]");
}

TEST_F(MappingTest, ASavedStateComesBackWhole) {
  panel->setInputRange(-4, 8);
  panel->onExposureChanged(1.5);
  panel->onDynamicRangeChanged(10);
  panel->onBlackPointChanged(2);
  panel->onWhitePointChanged(-1);
  panel->brightness->input->value(1.25);
  panel->contrast->input->value(-2);
  panel->onSaturationChanged(1.4);
  panel->toneCurve->setPoints({TMarker(-10, -8.5, 25), TMarker(-4, -3, 25), TMarker(-1, 1.5, 25)},
                              false);
  panel->toneCurve->setSplineKind(0);
  panel->pointLinkage->setMode(0);
  panel->axisScaling->setMode(1);
  panel->setCurveCollapsed(true);
  // Every saved member is moved away from its default first, so the round trip below would show
  // any one that was lost.
  const Value saved = savedPostProcessing(*panel);

  simplexMappingUI* other = new simplexMappingUI(0, 0, 416, 740);
  window->add(other);
  other->connectSignals();
  other->setInputRange(-4, 8);
  // Only the second panel's post-processing signal logs "loaded"; an empty log at the end shows
  // that neither the setter calls above nor the load below emitted either panel's signals.
  other->signal_post_processing_changed.connect([this] { log.push_back("loaded"); });
  Object parent = {{"PostProcessing", saved}};
  ASSERT_TRUE(other->loadPostProcessing(parent, "PostProcessing"));
  // Saving the loaded panel must give the same JSON, and its frame must match the first panel's.
  EXPECT_EQ(savedPostProcessing(*other), saved);
  EXPECT_EQ(other->toneCurve->splineKind(), 0);
  EXPECT_EQ(other->pointLinkage->mode(), 0);
  EXPECT_EQ(other->axisScaling->mode(), 1);
  EXPECT_EQ(other->curveCollapse->value(), 1);
  EXPECT_FALSE(other->curveBlock->visible());
  const OrxMappingBase::Frame f = other->visibleRange(), g = frame();
  EXPECT_NEAR(f.xmin, g.xmin, 1e-9);
  EXPECT_NEAR(f.xmax, g.xmax, 1e-9);
  EXPECT_NEAR(f.ymin, g.ymin, 1e-9);
  EXPECT_NEAR(f.ymax, g.ymax, 1e-9);
  EXPECT_TRUE(log.empty());
  // Removed from the window before deletion, so the window is not left holding the deleted child.
  window->remove(other);
  delete other;
}

// Stored values come from files: out of range they are brought into the control's range,
// so the curve frame can neither invert nor collapse; absent members change nothing.
TEST_F(MappingTest, LoadedValuesAreBoundedAndAbsentOnesLeftAlone) {
  struct Case {
    const char* json;
    double exposure, dynamicRange, saturation;
    double ymin, ymax;
  };
  // In every row ymin = exposure - dynamicRange and ymax = exposure. Exposure 2 gives -6..2.
  // Dynamic range 0 is held at 4, giving -4..0. Exposure 1e300 and dynamic range 1e9 are both held
  // at 16, giving 0..16. Exposure -100 is held at -8, giving -16..-8, and saturation 7 is held at
  // 2. The string and the null are ignored, leaving 0, 8 and 1.
  const std::vector<Case> cases = {
      {R"({"Exposure": 2.0})", 2, 8, 1, -6, 2},
      {R"({"DynamicRange": 0.0})", 0, 4, 1, -4, 0},
      {R"({"Exposure": 1e300, "DynamicRange": 1e9})", 16, 16, 1, 0, 16},
      {R"({"Exposure": -100, "Saturation": 7})", -8, 8, 2, -16, -8},
      {R"({"Saturation": "high", "DynamicRange": null})", 0, 8, 1, -8, 0},
      {R"({})", 0, 8, 1, -8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    panel->onDefaults();
    Value stored;
    ASSERT_TRUE(orx::json::read(c.json, stored));
    const Object parent = {{"PostProcessing", stored}};
    ASSERT_TRUE(panel->loadPostProcessing(parent, "PostProcessing"));
    EXPECT_DOUBLE_EQ(panel->exposure->input->value(), c.exposure);
    EXPECT_DOUBLE_EQ(panel->dynamicRange->input->value(), c.dynamicRange);
    EXPECT_DOUBLE_EQ(panel->saturation(), c.saturation);
    EXPECT_NEAR(frame().ymin, c.ymin, 1e-9);
    EXPECT_NEAR(frame().ymax, c.ymax, 1e-9);
  }
  // With no "PostProcessing" member the load reports false.
  EXPECT_FALSE(panel->loadPostProcessing(Object{}, "PostProcessing"));
  EXPECT_TRUE(log.empty());
}

TEST_F(MappingTest, TheChangeTestSeesUserChangesOnly) {
  panel->clearPostProcessingChanged();
  // A new input range does not set the flag; the collapse click below does, and emits
  // post-processing once.
  panel->setInputRange(-2, 6);
  EXPECT_FALSE(panel->postProcessingChanged());
  click(panel->curveCollapse);
  EXPECT_TRUE(panel->postProcessingChanged());
  EXPECT_EQ(log, (std::vector<std::string>{"post-processing"}));
  panel->clearPostProcessingChanged();
  EXPECT_FALSE(panel->postProcessingChanged());
}

TEST(ReceptorPanel, LoadingChangesOnlyWhatIsStored) {
  // This test has no fixture, so it starts the toolkit and builds its own window; end() closes the
  // window's group once the panel has been added as its child.
  xvfb::initToolkit();
  Orx_Double_Window window(460, 760);
  receptorMappingUI* panel = new receptorMappingUI(0, 0, 416, 740);
  window.end();
  panel->connectSignals();
  int signals = 0;
  panel->signal_changed.connect([&] { ++signals; });
  panel->signal_post_processing_changed.connect([&] { ++signals; });
  // Saturation is set before the load, and the loaded section lacks it, so 1.5 must survive;
  // Brightness, also absent, keeps 5.
  panel->onSaturationChanged(1.5);
  Value section;
  ASSERT_TRUE(orx::json::read(R"({"Receptor": {"ToneMapping": {"Compression": 2.0}}})", section));
  panel->loadSettings(section.getObj());
  EXPECT_DOUBLE_EQ(panel->compressionValue(), 2.0);
  EXPECT_DOUBLE_EQ(panel->brightnessValue(), 5.0);
  EXPECT_DOUBLE_EQ(panel->saturation(), 1.5);
  EXPECT_DOUBLE_EQ(panel->mappingSettings().compression, 2.0);
  EXPECT_DOUBLE_EQ(panel->mappingSettings().brightness, 5.0);

  Object saved;
  // The saved settings hold Compression 2 and Brightness 5; after an out-of-range load, with 25
  // held at 10 and -1 at 0, loading them back restores both.
  panel->saveSettings(saved);
  ASSERT_TRUE(orx::json::read(R"({"Receptor": {"ToneMapping": {"Compression": 25, "Brightness": -1}}})",
                              section));
  panel->loadSettings(section.getObj());
  EXPECT_DOUBLE_EQ(panel->compressionValue(), 10.0);
  EXPECT_DOUBLE_EQ(panel->brightnessValue(), 0.0);
  panel->loadSettings(saved);
  EXPECT_DOUBLE_EQ(panel->compressionValue(), 2.0);
  EXPECT_DOUBLE_EQ(panel->brightnessValue(), 5.0);
  // No load or setter in this test emitted either signal.
  EXPECT_EQ(signals, 0);
}

}  // namespace
