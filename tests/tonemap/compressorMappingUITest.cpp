/*
 * Tests the Compressor tone-mapping panel inside ORXCompressorUI. The tests check how its global
 * contrast, local contrast and smoothing sliders and curves fill the per-band gain, factor and
 * sweep tables. They check how its state is saved, loaded and bounded, how it is written to and
 * read from state files with one alert per failure, and how user changes become undoable history
 * steps. The fixture builds the module in a shown window, selects the Compressor tab through
 * loadSettings and logs signal_changed. It also hooks the module's recordHistoryOnIdle to the
 * fixture's idle signal. StateFileTest adds a temporary folder, a chooser answering with `chosen`
 * and a dialog sink that records alerts. HistoryTest drives slider drags and Ctrl+Z keys.
 */
#include "tonemap/compressorMappingUI.h"

#include <FL/Fl.H>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "base/cellTable.h"
#include "base/json.h"
#include "base/paths.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "tests/toolkit/DisplayFixture.h"
#include "tonemap/ORXCompressorUI.h"
#include "tonemap/OrxHistory.h"
#include "tonemap/receptorMappingUI.h"
#include "tonemap/simplexMappingUI.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/backgroundTask.h"

namespace {

using orx::json::Array;
using orx::json::Object;
using orx::json::Value;
using Block = compressorMappingUI::Block;

// Answers every chooser with `path`, or cancels while it is empty.
class ScriptedChooser : public orx::FileChooserDialog {
public:
  // Keeps a pointer, not a copy, so each show() answers with whatever `chosen` holds at the time
  // of the click.
  explicit ScriptedChooser(std::string* path) : path_(path) {}
  orx::FileChooserAnswer show(const orx::FileChooserRequest&) override {
    orx::FileChooserAnswer a;
    if (path_->empty()) return a;
    a.result = orx::FileChoice::chosen;
    a.paths = {*path_};
    return a;
  }

private:
  std::string* path_;
};

class RecordedAlerts : public orx::Dialogs {
public:
  // Installs itself as the global dialogs for its lifetime, so every alert raised while the
  // fixture lives lands in `alerts`; choices are cancelled and inputs refused.
  RecordedAlerts() { orx::setDialogs(this); }
  ~RecordedAlerts() override { orx::setDialogs(nullptr); }
  void alert(const std::string& text) override { alerts.push_back(text); }
  orx::Answer choice(const std::string&, const std::vector<orx::Choice>&) override {
    return orx::Answer::cancel;
  }
  bool input(const std::string&, std::string&) override { return false; }
  std::vector<std::string> alerts;
};

class CompressorMappingTest : public ToolkitTest {
public:
  void SetUp() override {
    ToolkitTest::SetUp();
    window->size(436, 900);
    module = new ORXCompressorUI(10, 10, 416, 880);
    module->connectSignals();
    module->reset();
    panel = module->compressor;
    panel->signal_changed.connect([this] { log.push_back("changed"); });
    // History snapshots are taken when the fixture's idle signal fires, which is why history tests
    // run Fl::check() before reading the branch.
    signal_idle.connect(sigc::mem_fun(*module, &ORXCompressorUI::recordHistoryOnIdle));
    show();
    selectCompressor();
    // Emissions from building the module and selecting the tab are dropped, so each test's log
    // holds only its own.
    log.clear();
  }

  // The Compressor tab, selected as a project does; its panel records the history.
  void selectCompressor() {
    module->loadSettings(Object{{"ORXCompressor", Object{{"Active", "Compressor"}}}});
  }

  // Two points at x 0 and 1 with the same y make the curve constant across the band axis.
  static void setFlat(Block& b, double y) {
    b.curve->setPoints({TMarker(0, y), TMarker(1, y)}, false);
  }
  static void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    // Sizes are asserted first, so a wrong band count stops the test instead of reading past the
    // end.
    for (std::size_t k = 0; k < expected.size(); ++k)
      EXPECT_NEAR(actual[k], expected[k], 1e-12) << "band " << k;
  }
  const HistoryBranch& branch() const { return panel->history->branch(0); }

  ORXCompressorUI* module = nullptr;
  compressorMappingUI* panel = nullptr;
};

TEST_F(CompressorMappingTest, TablesFollowSlidersAndCurves) {
  struct Case {
    const char* name;
    int bands;
    std::function<void(compressorMappingUI&)> change;
    std::vector<double> gains, factors;
    std::vector<int> sweeps;
  };
  // r = 2^(-1/2), the ratio between neighbouring gains in the five-band case.
  const double r = std::sqrt(0.5);
  const std::vector<Case> cases = {
      // 2^(2 * 0.5 * k / 1): 1, 2.
      {"global 2, two bands", 2, [](compressorMappingUI& p) { p.onGlobalContrastChanged(2); },
       {1, 2}, {0, 0}, {20, 20}},
      // 2^(-4 * 0.5 * k / 4) = 2^(-k / 2).
      {"global -4, five bands", 5, [](compressorMappingUI& p) { p.onGlobalContrastChanged(-4); },
       {1, r, 0.5, 0.5 * r, 0.25}, {0, 0, 0, 0, 0}, {20, 20, 20, 20, 20}},
      // The formula divides by N - 1: a single band keeps band 0's gain.
      {"global 3, one band", 1, [](compressorMappingUI& p) { p.onGlobalContrastChanged(3); },
       {1}, {0}, {20}},
      {"local 3", 3, [](compressorMappingUI& p) { p.onLocalContrastChanged(3); }, {1, 1, 1},
       {1.5, 1.5, 1.5}, {20, 20, 20}},
      {"smoothing 7", 2, [](compressorMappingUI& p) { p.onSmoothingChanged(7); }, {1, 1},
       {0, 0}, {14, 14}},
      // trunc(3.9) = 3, doubled.
      {"smoothing curve at 3.9", 2,
       [](compressorMappingUI& p) {
         setFlat(p.smoothing, 3.9);
         p.setSmoothingCollapsed(false);
       },
       {1, 1}, {0, 0}, {6, 6}},
      // A stored slider value is brought into 1..10 first: 10 -> 20 sweeps, 1 -> 2.
      {"stored smoothing 25", 2,
       [](compressorMappingUI& p) {
         p.loadState(Object{{"Compressor", Object{{"ToneMapping", Object{{"Smoothing", 25.0}}}}}});
       },
       {1, 1}, {0, 0}, {20, 20}},
      {"stored smoothing -3", 2,
       [](compressorMappingUI& p) {
         p.loadState(Object{{"Compressor", Object{{"ToneMapping", Object{{"Smoothing", -3.0}}}}}});
       },
       {1, 1}, {0, 0}, {2, 2}},
      // Stored points beyond the unit square are held at the user range's ends: the line
      // from 1 to 10 is 2.5, 5.5, 8.5 at the centres 1/6, 1/2, 5/6.
      {"stored smoothing curve above its range", 3,
       [](compressorMappingUI& p) {
         // With SmoothingExpand 0 the curve, not the slider, sets the sweeps; each centre value is
         // truncated and doubled as in the 3.9 case, so 2.5, 5.5 and 8.5 give 4, 10 and 16.
         p.loadState(Object{{"Compressor",
                             Object{{"ToneMapping",
                                     Object{{"SmoothingCurve", Array{0.0, 0.0, 1.0, 2.0}},
                                            {"SmoothingExpand", 0}}}}}});
       },
       {1, 1, 1}, {0, 0, 0}, {4, 10, 16}},
      // Both ends held at 1.
      {"stored smoothing curve below its range", 3,
       [](compressorMappingUI& p) {
         // Normalised y -1 and 0 are both held at the range's lower end 1, so each band gets 2
         // sweeps.
         p.loadState(Object{{"Compressor",
                             Object{{"ToneMapping",
                                     Object{{"SmoothingCurve", Array{0.0, -1.0, 1.0, 0.0}},
                                            {"SmoothingExpand", 0}}}}}});
       },
       {1, 1, 1}, {0, 0, 0}, {2, 2, 2}},
  };
  // Each case resets the defaults before setting its band count, so the tables start at gain 1,
  // factor 0 and 20 sweeps per band. Local contrast 3 halves to factor 1.5, and smoothing 7
  // doubles to 14 sweeps.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->onDefaults();
    panel->setLevelCount(c.bands);
    c.change(*panel);
    expectNear(panel->globalContrastGains, c.gains);
    expectNear(panel->localContrastFactors, c.factors);
    EXPECT_EQ(panel->smoothingIterations, c.sweeps);
    const orx::MappingSettings s = panel->mappingSettings();
    EXPECT_EQ(s.compressor.gains, panel->globalContrastGains);
    EXPECT_EQ(s.compressor.sweeps, panel->smoothingIterations);
  }
  panel->onDefaults();
  // With the defaults, every band count from 2 to 12 gives unit gains, since global contrast 0
  // makes each exponent 0.
  for (int n = 2; n <= 12; ++n) {
    panel->setLevelCount(n);
    EXPECT_EQ(panel->globalContrastGains, std::vector<double>(std::size_t(n), 1.0)) << n;
  }
}

TEST_F(CompressorMappingTest, AnOvershootingSmoothingCurveStaysInsideThePoleRows) {
  // A cubic through 1, 10, 1, 10 swings beyond 1..10 between its points.
  panel->setLevelCount(12);
  panel->smoothing.curve->setPoints(
      {TMarker(0, 1), TMarker(0.3, 10), TMarker(0.6, 1), TMarker(1, 10)}, false);
  panel->setSmoothingCollapsed(false);
  // Every sweep count must lie within 0..sweepsPerBand, whatever the curve does between its
  // points.
  ASSERT_EQ(panel->smoothingIterations.size(), 12u);
  for (int s : panel->smoothingIterations) {
    EXPECT_GE(s, 0);
    EXPECT_LE(s, orx::PoleTable::sweepsPerBand);
  }
}

TEST_F(CompressorMappingTest, CurvesFollowTheSliderAndResampleOnANewBandCount) {
  Block& g = panel->globalContrast;
  g.curve->setPoints({TMarker(0, 4), TMarker(0.5, 0), TMarker(1, 4)}, false);
  // Raising the slider by 3 lifts each curve point by 3, the outer ones held at 5; lowering it by
  // 3 then takes them down to 2, so held points do not return to 4.
  panel->onGlobalContrastChanged(3);
  panel->onGlobalContrastChanged(0);
  // 4 + 3 is held at 5; 5 - 3 = 2.
  const std::vector<TMarker> points = g.curve->points(false);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[0].GetY(), 2);
  EXPECT_DOUBLE_EQ(points[1].GetY(), 0);
  EXPECT_DOUBLE_EQ(points[2].GetY(), 2);

  // Local contrast as the line from -5 to 5: factor k = 0.5 * (-5 + 10 (k + 0.5) / N).
  Block& l = panel->localContrast;
  l.curve->setPoints({TMarker(0, -5), TMarker(1, 5)}, false);
  l.linkage->setMode(0);
  panel->onLocalLinkageChanged();
  panel->setLocalContrastCollapsed(false);
  // The factors follow the band count: for 5 bands, band 0's centre is 0.5/5 = 0.1, giving 0.5 *
  // (-5 + 1) = -2.
  for (int n : {5, 7}) {
    panel->setLevelCount(n);
    std::vector<double> expected;
    for (int k = 0; k < n; ++k) expected.push_back(0.5 * (-5 + 10 * (k + 0.5) / n));
    expectNear(panel->localContrastFactors, expected);
  }
  // Collapsing switches to the slider's value at once; the curve comes back on expanding.
  panel->setLocalContrastCollapsed(true);
  expectNear(panel->localContrastFactors, std::vector<double>(7, 0.0));
  panel->setLocalContrastCollapsed(false);
  EXPECT_NEAR(panel->localContrastFactors[0], 0.5 * (-5 + 10 * 0.5 / 7), 1e-12);
}

TEST_F(CompressorMappingTest, DefaultsAreStoredAsTheFifteenKeysInOrder) {
  // The tables are changed first, so the checks below show onDefaults resetting them rather than
  // finding them untouched.
  panel->setLevelCount(4);
  panel->onGlobalContrastChanged(2);
  panel->setSmoothingCollapsed(false);
  panel->onDefaults();
  expectNear(panel->globalContrastGains, {1, 1, 1, 1});
  expectNear(panel->localContrastFactors, {0, 0, 0, 0});
  EXPECT_EQ(panel->smoothingIterations, std::vector<int>(4, 20));

  Object state;
  panel->saveState(state);
  // The tone-mapping members sit under Compressor, then ToneMapping, in the saved state.
  const Value& toneMapping = orx::findMember(orx::findMember(state, "Compressor").getObj(), "ToneMapping");
  // Curves flat at 0 over -5..5 and at 10 over 1..10, normalised: y 0.5 and 1.
  const Object expected = {
      {"GlobalContrast", 0.0},
      {"GlobalContrastExpand", 1},
      {"GlobalContrastActive", "Frequency"},
      {"GlobalContrastFrequencyCurve", Array{0.0, 0.5, 1.0, 0.5}},
      {"GlobalContrastFrequencyCurvePL", 1},
      {"LocalContrast", 0.0},
      {"LocalContrastExpand", 1},
      {"LocalContrastActive", "Frequency"},
      {"LocalContrastFrequencyCurve", Array{0.0, 0.5, 1.0, 0.5}},
      {"LocalContrastFrequencyCurvePL", 1},
      {"ColorContrast", 5.0},
      {"Smoothing", 10.0},
      {"SmoothingExpand", 1},
      {"SmoothingCurve", Array{0.0, 1.0, 1.0, 1.0}},
      {"SmoothingCurvePL", 1},
  };
  // Compared as one Value, so the key order, types and values must all match; the written JSON is
  // printed on failure.
  EXPECT_EQ(toneMapping, Value(expected)) << orx::json::write(toneMapping);
  // The first member of the saved state also holds a PostProcessing object.
  EXPECT_EQ(orx::findMember(state.front().value.getObj(), "PostProcessing").type(),
            orx::json::Type::Object);
}

TEST_F(CompressorMappingTest, LoadsApplyOnlyUsableMembers) {
  panel->setLevelCount(3);
  // Taken with 3 bands set, so every case that changes nothing must give back this exact text.
  const std::string defaults = panel->stateText();
  struct Case {
    const char* name;
    Object state;
    bool result;
    std::function<void()> check;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"no Compressor", Object{{"Receptor", Object{}}}, false,
       [&] { EXPECT_EQ(panel->stateText(), defaults); }},
      {"null Compressor", Object{{"Compressor", Value()}}, false,
       [&] { EXPECT_EQ(panel->stateText(), defaults); }},
      {"no PostProcessing: applied, false",
       Object{{"Compressor", Object{{"ToneMapping", Object{{"LocalContrast", 3.0}}}}}}, false,
       [&] { expectNear(panel->localContrastFactors, {1.5, 1.5, 1.5}); }},
      {"strings, NaN and kinds out of range are skipped",
       Object{{"Compressor",
               Object{{"ToneMapping",
                       Object{{"GlobalContrast", "3"},
                              {"LocalContrast", nan},
                              {"GlobalContrastExpand", "0"},
                              {"LocalContrastFrequencyCurvePL", 7},
                              {"SmoothingCurvePL", -1},
                              {"LocalContrastActive", "Luminance"},
                              {"ColorContrast", Array{}}}},
                      {"PostProcessing", Object{}}}}},
       true, [&] { EXPECT_EQ(panel->stateText(), defaults); }},
      {"huge values are held at the ends",
       Object{{"Compressor",
               Object{{"ToneMapping",
                       Object{{"GlobalContrast", 1e308}, {"ColorContrast", -1e308}}}}}},
       false, [&] {
         EXPECT_EQ(panel->globalContrast.slider->input->value(), 5);
         EXPECT_EQ(panel->colorContrastSlider->input->value(), 0);
         // With global contrast held at 5 and 3 bands, the gains are 2^(5 * 0.5 * k / 2) = 2^(1.25
         // k).
         expectNear(panel->globalContrastGains, {1, std::exp2(1.25), std::exp2(2.5)});
       }},
  };
  // Each case starts from the defaults. The load returns false without a usable Compressor or
  // without PostProcessing, even when it applied members, and true in the case that has both,
  // although every member there is skipped. The log must stay empty, so loading emits no changed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    panel->onDefaults();
    EXPECT_EQ(panel->loadState(c.state), c.result);
    c.check();
    EXPECT_TRUE(log.empty());
  }
}

TEST_F(CompressorMappingTest, ExpandedBlocksRoundTripToTheSameTables) {
  panel->setLevelCount(6);
  panel->globalContrast.curve->setPoints({TMarker(0, -2), TMarker(0.4, 3), TMarker(1, 1)}, false);
  panel->localContrast.curve->setPoints({TMarker(0, 4), TMarker(1, -1)}, false);
  panel->smoothing.curve->setPoints({TMarker(0, 2), TMarker(0.7, 9), TMarker(1, 5)}, false);
  panel->localContrast.linkage->setMode(0);
  panel->onLocalLinkageChanged();
  panel->setGlobalContrastCollapsed(false);
  panel->setLocalContrastCollapsed(false);
  panel->setSmoothingCollapsed(false);
  const std::vector<double> gains = panel->globalContrastGains;
  const std::vector<double> factors = panel->localContrastFactors;
  const std::vector<int> sweeps = panel->smoothingIterations;
  Object state;
  panel->saveState(state);

  // The target is reset, and its global-contrast curve is replaced by a flat 4 and expanded, so
  // the load must overwrite a state that differs from the saved one.
  panel->onDefaults();
  panel->setGlobalContrastCollapsed(false);
  setFlat(panel->globalContrast, 4);
  ASSERT_TRUE(panel->loadState(state));
  expectNear(panel->globalContrastGains, gains);
  expectNear(panel->localContrastFactors, factors);
  EXPECT_EQ(panel->smoothingIterations, sweeps);
  // The load also brings back the local linkage mode and the expanded smoothing block.
  EXPECT_EQ(panel->localContrast.linkage->mode(), 0);
  EXPECT_EQ(panel->smoothing.collapse->value(), 0);
}

// A folder of its own for the state files of one test.
class StateFileTest : public CompressorMappingTest {
public:
  void SetUp() override {
    CompressorMappingTest::SetUp();
    // An empty string means no folder was made.
    folder = orx::makeTemporaryFolder("orx-state-test");
    ASSERT_FALSE(folder.empty());
    orx::FileChooser::instance()->setDialog(std::make_unique<ScriptedChooser>(&chosen));
  }
  void TearDown() override {
    // The chooser is uninstalled and the folder removed before the base teardown runs.
    orx::FileChooser::instance()->setDialog(nullptr);
    std::filesystem::remove_all(folder);
    CompressorMappingTest::TearDown();
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write(const std::string& path, const std::string& bytes) {
    // Creates or truncates the file; the temporary stream closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string folder;
  std::string chosen;
  RecordedAlerts dialogs;
};

TEST_F(StateFileTest, SaveThenLoadRestoresThePanelAndAnnouncesOnce) {
  panel->setLevelCount(4);
  panel->onLocalContrastChanged(2.5);
  panel->setSmoothingCollapsed(false);
  panel->onSaturationChanged(1.4);
  const std::string saved = panel->stateText();
  const std::vector<int> sweeps = panel->smoothingIterations;
  chosen = folder + "/mine.state";
  // Saving writes the file and emits no signal; the file's single top-level member is Compressor.
  click(panel->saveStateButton);
  EXPECT_TRUE(log.empty());
  Value file;
  ASSERT_TRUE(orx::json::read(contents(chosen), file));
  ASSERT_EQ(file.getObj().size(), 1u);
  EXPECT_EQ(file.getObj().front().name, "Compressor");

  panel->onDefaults();
  // Loading after onDefaults must restore the saved text and sweeps and emit changed exactly once,
  // with no alert.
  click(panel->loadStateButton);
  EXPECT_EQ(panel->stateText(), saved);
  EXPECT_EQ(panel->smoothingIterations, sweeps);
  EXPECT_EQ(log, std::vector<std::string>{"changed"});
  EXPECT_TRUE(dialogs.alerts.empty());

  // A state without "PostProcessing" still announces what it applied.
  write(chosen, R"({"Compressor": {"ToneMapping": {"LocalContrast": 1.0}}})");
  log.clear();
  click(panel->loadStateButton);
  EXPECT_EQ(panel->localContrast.slider->input->value(), 1);
  EXPECT_EQ(log, std::vector<std::string>{"changed"});
}

TEST_F(StateFileTest, CancelledChoosersChangeNothing) {
  const std::string before = panel->stateText();
  // An empty `chosen` cancels both choosers: the folder stays empty, and nothing changes or is
  // announced.
  chosen.clear();
  click(panel->saveStateButton);
  click(panel->loadStateButton);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  EXPECT_EQ(panel->stateText(), before);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(dialogs.alerts.empty());
}

// Each refused save keeps the old file and says its own cause in the user's words; only a
// refused permission asks the user to check it.
TEST_F(StateFileTest, AFailedSaveKeepsTheOldFileAndSaysWhy) {
  // A large old file that must survive every refused save byte for byte.
  const std::string old(100000, 'x');
  const std::string target = folder + "/old.state";
  write(target, old);
  enum class Cause { fileTooLarge, missingFolder, noPermission };
  const struct {
    const char* name;
    Cause cause;
    std::string path;
    const char* said;  // after "Can't write to \"<path>\""
  } cases[] = {
      {"a file too large", Cause::fileTooLarge, target,
       ": the file would be larger than this system allows."},
      {"a missing folder", Cause::missingFolder, folder + "/gone/new.state",
       ": its folder does not exist."},
      {"no permission", Cause::noPermission, target,
       ".\nMake sure you have permission to write to the file."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.alerts.clear();
    chosen = c.path;
    // `small` starts at 512 bytes for both limits; before use its hard limit is set back to the
    // current one, so the saved limits can be restored afterwards.
    struct rlimit saved, small = {512, 512};
    getrlimit(RLIMIT_FSIZE, &saved);
    if (c.cause == Cause::fileTooLarge) {
      // A write that stops short: the file size limit is below the state.
      small.rlim_max = saved.rlim_max;
      // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
      // process.
      std::signal(SIGXFSZ, SIG_IGN);
      ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // Root writes anywhere: it acts as an ordinary user, who may not enter the folder, meanwhile.
    const bool root = geteuid() == 0;
    if (c.cause == Cause::noPermission && root) {
      ASSERT_EQ(seteuid(65534), 0);
    } else if (c.cause == Cause::noPermission) {
      // Read and execute only: the folder can be listed and entered, but no file can be created in
      // it.
      std::filesystem::permissions(folder, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_exec);
    }
    click(panel->saveStateButton);
    // Rights are given back right after the click, so the checks below and later cases run as
    // before.
    if (c.cause == Cause::noPermission && root) {
      ASSERT_EQ(seteuid(0), 0);
    } else if (c.cause == Cause::noPermission) {
      std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    if (c.cause == Cause::fileTooLarge) {
      setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, SIG_DFL);
    }
    // The old file is unchanged, and the folder still holds exactly one entry: no new or partial
    // file was left, and the missing folder was not created.
    EXPECT_EQ(contents(target), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0], "Can't write to \"" + c.path + "\"" + c.said);
  }

  // A folder nobody may create files in (the process table takes none, not even from root).
  dialogs.alerts.clear();
  chosen = "/proc/self/orx.state";
  click(panel->saveStateButton);
  // Only the count is checked here, not the wording.
  EXPECT_EQ(dialogs.alerts.size(), 1u);

  // A named pipe chosen as the file stays one: nothing is renamed over it.
  dialogs.alerts.clear();
  chosen = folder + "/pipe.state";
  ASSERT_EQ(mkfifo(chosen.c_str(), 0600), 0);
  click(panel->saveStateButton);
  ASSERT_EQ(dialogs.alerts.size(), 1u);
  EXPECT_NE(dialogs.alerts[0].find("it is a named pipe, not a file"), std::string::npos)
      << dialogs.alerts[0];
  // The pipe is still a FIFO after the refused save.
  EXPECT_TRUE(std::filesystem::is_fifo(chosen));
}

TEST_F(StateFileTest, UnusableFilesAreNamedAndChangeNothing) {
  panel->onGlobalContrastChanged(1.5);
  const std::string before = panel->stateText();
  Object good;
  panel->saveState(good);
  // Formatted text of a valid state, from which the truncated cases are cut.
  const std::string text = orx::json::writeFormatted(Value(good));
  const std::string big = folder + "/big.state";
  // The comma expression creates the empty file before resize_file grows it to 10 << 20 bytes,
  // past the 1 MiB the alert names.
  std::filesystem::resize_file((write(big, ""), big), 10 << 20);
  struct Case {
    std::string name, path, bytes, reason;
  };
  std::vector<Case> cases = {
      {"not JSON", folder + "/a.state", "hello", "is not a state file"},
      {"no Compressor", folder + "/b.state", R"({"Receptor": {}})", "holds no Compressor"},
      {"an array", folder + "/c.state", "[1, 2]", "holds no Compressor"},
      {"a folder", folder, "", "is not a file"},
      {"a device", "/dev/zero", "", "is not a file"},
      {"10 MB", big, "", "larger than 1 MiB"},
      {"missing", folder + "/none.state", "", "could not be read"},
  };
  // Cuts at 1 byte, a third, a half and two bytes short of the end, all written to the same file
  // in turn.
  for (std::size_t cut : {std::size_t(1), text.size() / 3, text.size() / 2, text.size() - 2})
    cases.push_back({"cut at " + std::to_string(cut), folder + "/cut.state", text.substr(0, cut),
                     "is not a state file"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases with no bytes use the path as it already stands: the folder, a device, the large file
    // or a missing file.
    if (!c.bytes.empty()) write(c.path, c.bytes);
    dialogs.alerts.clear();
    chosen = c.path;
    click(panel->loadStateButton);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    // The alert must name the path in quotes and give the case's reason, while the panel and the
    // log stay untouched.
    EXPECT_NE(dialogs.alerts[0].find("\"" + c.path + "\""), std::string::npos) << dialogs.alerts[0];
    EXPECT_NE(dialogs.alerts[0].find(c.reason), std::string::npos) << dialogs.alerts[0];
    EXPECT_EQ(panel->stateText(), before);
    EXPECT_TRUE(log.empty());
  }
}

// A loaded White or Black Point shows on its slider as in its field: the slider keeps the
// range the last render gave it, widened where a loaded value lies beyond it.
TEST_F(StateFileTest, LoadedBlackAndWhitePointsShowOnTheirSliders) {
  // This render gives White Point the range -6..5 and Black Point -5..3.5; a loaded value beyond
  // an end widens only that end, so -8 lowers White Point's minimum and 4.5 raises Black Point's
  // maximum.
  panel->showMappingHistogram(std::make_shared<orx::CellTable>(4097, -12.0, 0.0), 3.5, -6.0);
  const struct {
    const char* stored;
    Orx_Input_Slider* control;
    double value, min, max;
  } cases[] = {
      {R"("WhitePoint": 0.0)", panel->whitePoint, 0.0, -6.0, 5.0},
      {R"("WhitePoint": -8.0)", panel->whitePoint, -8.0, -8.0, 5.0},
      {R"("BlackPoint": 0.0)", panel->blackPoint, 0.0, -5.0, 3.5},
      {R"("BlackPoint": 4.5)", panel->blackPoint, 4.5, -5.0, 4.5},
  };
  chosen = folder + "/points.state";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    write(chosen, std::string(R"({"Compressor": {"ToneMapping": {}, "PostProcessing": {)") +
                      c.stored + "}}}");
    click(panel->loadStateButton);
    // The field and the slider are both checked for value and range.
    for (const Fl_Valuator* v : {static_cast<const Fl_Valuator*>(c.control->input),
                                 static_cast<const Fl_Valuator*>(c.control->slider)}) {
      EXPECT_EQ(v->value(), c.value);
      EXPECT_EQ(v->minimum(), c.min);
      EXPECT_EQ(v->maximum(), c.max);
    }
  }
  EXPECT_TRUE(dialogs.alerts.empty());
}

class HistoryTest : public CompressorMappingTest {
public:
  // A drag of the global contrast slider by dx pixels; the loop's idle runs between the
  // events as it would, and no snapshot may come before the release.
  void dragGlobal(int dx) {
    Fl_Widget* s = panel->globalContrast.slider->slider;
    const int x = centreX(s), y = centreY(s);
    // The branch size before the gesture; the checks between drag steps let the idle run
    // mid-gesture, and it must not take a snapshot then.
    const std::size_t before = branch().states.size();
    push(x, y);
    drag(x + dx / 2, y);
    Fl::check();
    drag(x + dx, y);
    Fl::check();
    EXPECT_EQ(branch().states.size(), before);
    release(x + dx, y);
    // After the release, the idle may record the whole drag as one step.
    Fl::check();
  }
  double global() const { return panel->globalContrast.slider->input->value(); }
  // Ctrl+Z and Ctrl+Shift+Z, with the text each key sends.
  int undo() { return key('z', "z", FL_CTRL); }
  int redo() { return key('z', "Z", FL_CTRL | FL_SHIFT); }
};

TEST_F(HistoryTest, EachDragIsOneStepThatUndoes) {
  const std::string defaults = panel->stateText();
  dragGlobal(40);
  const double first = global();
  EXPECT_NE(first, 0);
  // The empty branch first gets the state the change started from.
  ASSERT_EQ(branch().states.size(), 2u);
  EXPECT_EQ(branch().states[0], defaults);
  EXPECT_EQ(branch().states[1], panel->stateText());
  dragGlobal(-80);
  EXPECT_EQ(branch().states.size(), 3u);
  EXPECT_EQ(branch().position, 2);

  // The undo emits changed once; after the idle runs, the branch still holds three states and only
  // the position moves back, so the undone state is not recorded as a new step.
  log.clear();
  undo();
  EXPECT_EQ(global(), first);
  EXPECT_EQ(log, std::vector<std::string>{"changed"});
  Fl::check();
  EXPECT_EQ(branch().states.size(), 3u);
  EXPECT_EQ(branch().position, 1);
  undo();
  EXPECT_EQ(panel->stateText(), defaults);
}

// A value typed into a field and applied with Enter is one step: Ctrl+Z then takes the
// Compressor's history back over it, field and slider together, and leaves the field of an
// operator without a history showing the value in use.
TEST_F(HistoryTest, UndoAfterATypedValueNeverLeavesTheFieldOutOfStep) {
  const struct {
    const char* active;  // the operator tab
    Orx_Input_Slider* control;
    const char* typed;
    double afterUndo;
    int position;  // of the history after the undo
  } cases[] = {
      {"Compressor", panel->globalContrast.slider, "2", 0.0, 0},
      {"Simplex", module->simplex->exposure, "1.5", 1.5, 0},
  };
  // For Simplex, whose exposure has no history, the undo leaves the typed 1.5 showing, and the
  // Compressor's branch still holds the two states from the first case, at position 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active);
    module->loadSettings(Object{{"ORXCompressor", Object{{"Active", c.active}}}});
    Fl::check();
    click(c.control->input);
    key(FL_End);
    // End and five backspaces clear up to five characters before the new value is typed.
    for (int i = 0; i < 5; ++i) key(FL_BackSpace);
    type(c.typed);
    key(FL_Enter, "\r");
    Fl::check();  // the loop idles while Enter is held
    keyUp(FL_Enter);
    Fl::check();
    ASSERT_EQ(c.control->input->value(), std::stod(c.typed));
    undo();
    Fl::check();
    // The field's text, its value and the slider must all show the same value after the undo.
    EXPECT_EQ(std::stod(c.control->input->input.value()), c.afterUndo);
    EXPECT_EQ(c.control->input->value(), c.afterUndo);
    EXPECT_EQ(c.control->slider->value(), c.afterUndo);
    EXPECT_EQ(branch().states.size(), 2u);
    EXPECT_EQ(branch().position, c.position);
  }
}

TEST_F(HistoryTest, ALoadThatChangesNothingKeepsTheNextChange) {
  dragGlobal(40);
  dragGlobal(40);
  ASSERT_EQ(branch().position, 2);
  // Redo at the newest state announces the state already shown.
  redo();
  Fl::check();
  EXPECT_EQ(branch().position, 2);
  panel->onSaturationChanged(1.5);  // a post-processing change counts as well
  Fl::check();
  // The redo at the newest state did not block the next change: the saturation change adds a
  // fourth state at position 3.
  EXPECT_EQ(branch().states.size(), 4u);
  EXPECT_EQ(branch().position, 3);
  EXPECT_EQ(branch().states[3], panel->stateText());
}

TEST_F(HistoryTest, TheFirstChangeAfterAResetUndoesToTheDefaults) {
  dragGlobal(40);
  module->reset();
  selectCompressor();
  const std::string defaults = panel->stateText();
  Fl::check();
  EXPECT_TRUE(branch().states.empty());
  // The reset leaves the branch empty; this drag seeds it with the defaults first, so one undo
  // returns to them.
  dragGlobal(60);
  undo();
  EXPECT_EQ(panel->stateText(), defaults);
}

// "Line" clicked on the tone curve's point linkage is one step of the history, and every
// state the history or a state file brings back gives the lookup its kind.
TEST_F(HistoryTest, TheToneCurveKindIsAStepThatReachesTheLookup) {
  Fl_Widget* line = nullptr;
  for (int i = 0; i < panel->pointLinkage->children(); ++i)
    if (std::string(panel->pointLinkage->child(i)->label()) == "Line") line = panel->pointLinkage->child(i);
  ASSERT_TRUE(line);
  // Scrolls the button to about 100 pixels below the scroll area's top, so the click lands on it.
  panel->scroll->scroll_to(0, line->y() - panel->scroll->y() - 100);
  Fl::check();
  ASSERT_TRUE(line->visible_r());
  // Checks that the point-linkage switch, the curve and the lookup parameters agree, then returns
  // the curve's kind.
  const auto shownKind = [this] {
    EXPECT_EQ(panel->pointLinkage->mode(), panel->toneCurve->splineKind());
    EXPECT_EQ(panel->toneLutParams().kind, panel->toneCurve->splineKind());
    return panel->toneCurve->splineKind();
  };
  click(line);
  Fl::check();
  EXPECT_EQ(shownKind(), 0);
  // The Line click is one history step: the seeded starting state, then the new one.
  ASSERT_EQ(branch().states.size(), 2u);
  const std::string straight = panel->stateText();
  EXPECT_EQ(branch().states[1], straight);

  undo();
  Fl::check();
  // Undo returns to kind 1, the kind the defaults show, and redo brings Line back.
  EXPECT_EQ(shownKind(), 1);
  redo();
  Fl::check();
  EXPECT_EQ(shownKind(), 0);

  panel->onDefaults();
  EXPECT_EQ(shownKind(), 1);
  Value state;
  ASSERT_TRUE(orx::json::read(straight, state));
  // Loading the saved text restores kind 0 in all three places.
  ASSERT_TRUE(panel->loadState(state.getObj()));
  EXPECT_EQ(shownKind(), 0);
}

TEST_F(CompressorMappingTest, BandStatisticsStartUnmeasured) {
  panel->setLevelCount(3);
  panel->setBandStatistics(true);
  const orx::MappingSettings s = panel->mappingSettings();
  // With band statistics on, the settings carry a pole table and ask for it to be measured.
  ASSERT_TRUE(s.compressor.poles);
  EXPECT_TRUE(s.compressor.measurePoles);
  s.compressor.poles->storeFirst(orx::PoleTable::zenith, 1, 4, 0.7);
  panel->setBandStatistics(false);
  EXPECT_FALSE(panel->mappingSettings().compressor.measurePoles);
  // Turning measuring off keeps what the table holds.
  EXPECT_EQ(s.compressor.poles->value(orx::PoleTable::zenith, 1, 4), 0.7);
  panel->setBandStatistics(true);
  // Read through the pointer taken earlier: turning measuring on again must leave that same table
  // with 3 bands and the stored value back at 0.
  EXPECT_EQ(s.compressor.poles->bands(), 3);
  EXPECT_EQ(s.compressor.poles->value(orx::PoleTable::zenith, 1, 4), 0.0);
}

}  // namespace
