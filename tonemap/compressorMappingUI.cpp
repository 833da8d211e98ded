/*
 * Builds the Compressor panel on top of the shared post-processing panel: three blocks (global
 * Contrast, local Contrast, Smoothing), each a slider row with a collapsible per-band curve
 * editor, and a Gradient Domain group that also takes in the base's Color Contrast control. Each
 * block's curve, slider and collapse state become per-frequency-band tables (gains, factors,
 * sweeps), cached in fields and handed to the engine through mappingSettings. The panel's state
 * travels as an OperatorRecord under a "Compressor" JSON object; files, history snapshots and
 * loading all go through it. The constructor only builds widgets, and connectSignals wires the
 * slots, resets the defaults and starts the history. Change marks on the controls decide whether
 * recordHistory pushes a snapshot.
 */
#include "tonemap/compressorMappingUI.h"

#include <FL/Fl.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_RGB_Image.H>
#include <sigc++/adaptors/hide.h>

#include <algorithm>
#include <cmath>

#include "base/formatMessage.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/replaceFile.h"
#include "base/writeFailure.h"
#include "engine/tonemap/compressorBands.h"
#include "plot/OrxCurvePointLinkage.h"
#include "plot/OrxCurves.h"
#include "tonemap/OrxHistory.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/OrxCollapseButton.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/builtinImages.h"
#include "toolkit/changeMark.h"

namespace {

// Slider settings of the three blocks. Smoothing's default 10 is also its maximum, and
// resetDefaults sets the ends of its curve to 10 as well.
const OrxMappingBase::ControlSpec globalContrastSpec = {
    N_("global Contrast "),
    N_("Low values yield a blurred, high values a sharp looking image. Modifies pixel gradients "
       "identical, frequency bands are handled individually."),
    -5, 5, 0.01, 0};
const OrxMappingBase::ControlSpec localContrastSpec = {
    N_("local Contrast "),
    N_("Increasing values enhance the visibility of image details. Modifies pixel gradients "
       "individually, frequency bands are handled individually."),
    -5, 5, 0.01, 0};
const OrxMappingBase::ControlSpec smoothingSpec = {
    N_("Smoothing"),
    N_("Regulates the definition of image details. Low values yield less defined details, "
       "especially low frequency parts are less defined. High values result in well defined "
       "image details."),
    1, 10, 1, 10};

// A state file is a few kilobytes; anything far larger is not one, and reading it whole
// would flood the memory.
constexpr std::size_t maxStateFileSize = 1 << 20;

// Allocates a new image over the builtin pixels on each call; the caller keeps it.
Fl_RGB_Image* builtin(orx::BuiltinImageKind kind) {
  const orx::BuiltinImage& b = orx::builtinImage(kind);
  return new Fl_RGB_Image(b.pixels, b.width, b.height, b.depth);
}

Orx_Box* iconBox(int X, int Y, orx::BuiltinImageKind kind) {
  // Created once and shared by the icon boxes of every block; these two images are never deleted.
  static Fl_RGB_Image* slow = builtin(orx::BuiltinImageKind::SlowWave);
  static Fl_RGB_Image* fast = builtin(orx::BuiltinImageKind::FastWave);
  Orx_Box* o = new Orx_Box(X, Y, 20, 20);
  o->image(kind == orx::BuiltinImageKind::SlowWave ? slow : fast);
  return o;
}

// A control's limits are read from its input part; onSliderChanged clamps curve points to them.
double minimumOf(const Orx_Input_Slider* s) { return s->input->minimum(); }
double maximumOf(const Orx_Input_Slider* s) { return s->input->maximum(); }

// The block's values as the engine reads them: the curve's points, kind and shown frame.
orx::BandCurve bandCurve(const compressorMappingUI::Block& b) {
  orx::BandCurve c;
  c.sliderValue = b.slider->input->value();
  c.collapsed = b.collapse->value() != 0;
  for (const TMarker& m : b.curve->points(false)) c.points.emplace_back(m.GetX(), m.GetY());
  c.kind = b.curve->splineKind();
  const OrxCurves& e = *b.curve;
  // The shown frame: the editor's corners converted from pad to curve coordinates.
  c.frame = {e.PadtoX(e.GetX1()), e.PadtoY(e.GetY1()), e.PadtoX(e.GetX2()), e.PadtoY(e.GetY2())};
  return c;
}

std::vector<double> bandValues(const compressorMappingUI::Block& b) {
  // frequencyBandCount fixes the length of the band values and so of every table derived from
  // them.
  return orx::bandValues(bandCurve(b), frequencyBandCount);
}

std::vector<double> gainsOf(const compressorMappingUI::Block& b) {
  return orx::bandGains(bandValues(b));
}

std::vector<double> factorsOf(const compressorMappingUI::Block& b) {
  return orx::bandFactors(bandValues(b));
}

std::vector<int> sweepsOf(const compressorMappingUI::Block& b) {
  // Unlike gains and factors, the sweeps also depend on the slider's current value.
  return orx::bandSweeps(bandValues(b), b.slider->input->value());
}

// A control counts as changed when either its typed input or its slider carries a mark.
bool hasChange(const Orx_Input_Slider* control) {
  return orx::hasChangeMark(control->input) || orx::hasChangeMark(control->slider);
}

void clearChange(Orx_Input_Slider* control) {
  orx::clearChangeMark(control->input);
  orx::clearChangeMark(control->slider);
}

// Whether a stored state holds the "Compressor" object that loadState applies.
bool holdsCompressor(const orx::json::Value& state) {
  // The type checks come before getObj, so a missing or non-object "Compressor" member is rejected
  // rather than read.
  return state.type() == orx::json::Type::Object &&
         orx::findMember(state.getObj(), "Compressor").type() == orx::json::Type::Object;
}

// nlohmann's messages start with an internal tag the user has no use for.
std::string withoutTag(const std::string& error) {
  // Cuts everything up to the last "] " before the first colon: "[a.b] x: y" gives find(':') = 7
  // and rfind = 4, leaving "x: y". Text that does not start with "[" or has no "] " is returned
  // unchanged.
  const std::size_t end = error.rfind("] ", error.find(':'));
  return error.compare(0, 1, "[") == 0 && end != std::string::npos ? error.substr(end + 2) : error;
}

// The text of a state file: a regular file of at most maxStateFileSize bytes. False with
// the user's message otherwise; never blocks on a pipe or a device.
bool readStateText(const std::string& path, std::string& text, std::string& message) {
  // For refusals other than notAFile and tooLarge, the message readRegularFile produced is kept as
  // it is.
  const orx::FileRefusal refusal = orx::readRegularFile(path, maxStateFileSize, text, message);
  if (refusal == orx::FileRefusal::notAFile)
    message = orx::formatMessage(
        _("\"%s\" is not a file. Choose a state file written by Save state."), path);
  if (refusal == orx::FileRefusal::tooLarge)
    message = orx::formatMessage(
        _("\"%s\" is larger than 1 MiB, far larger than any state file. Choose a state file "
          "written by Save state."),
        path);
  return refusal == orx::FileRefusal::none;
}

}  // namespace

compressorMappingUI::compressorMappingUI(int X, int Y, int W, int H, const char* L)
    : OrxMappingBase(X, Y, W, H, L) {
  // The history bar becomes a direct child of this group, outside the scroll.
  begin();
  { history = new OrxHistory(X, Y, W);
  } // OrxHistory* history
  end();
  // The 25 pixels left free above the header are the room buildHeader keeps for an operator's own
  // bar.
  defaultsButton =
      buildHeader(_("Resets all Compressor mapping parameters to their default values."), 25);
  // The load and save buttons join the header's own group, beside the Defaults button.
  Fl_Group* topBar = defaultsButton->parent();
  topBar->begin();
  { loadStateButton = new Orx_Button(X + 365, Y + 35, 20, 20);
    // buttonImages_ holds the images the two buttons show, so they live as long as the panel.
    buttonImages_.emplace_back(builtin(orx::BuiltinImageKind::StateLoad));
    loadStateButton->image(buttonImages_.back().get());
    loadStateButton->tooltip(_("Load state from file."));
    loadStateButton->signal_clicked.connect(
        sigc::hide(sigc::mem_fun(*this, &compressorMappingUI::loadStateFile)));
  } // Orx_Button* loadStateButton
  { saveStateButton = new Orx_Button(X + 387, Y + 35, 20, 20);
    buttonImages_.emplace_back(builtin(orx::BuiltinImageKind::StateSave));
    saveStateButton->image(buttonImages_.back().get());
    saveStateButton->tooltip(_("Save current state to file."));
    saveStateButton->signal_clicked.connect(
        sigc::hide(sigc::mem_fun(*this, &compressorMappingUI::saveStateFile)));
  } // Orx_Button* saveStateButton
  topBar->end();

  // With no current group, the new Gradient Domain group is not added automatically to the panel
  // being built. It is inserted into pack explicitly, and the builder's group is restored
  // afterwards.
  Fl_Group* building = Fl_Group::current();  // the module panel being built, if any
  Fl_Group::current(nullptr);
  // Color Contrast moves out of the base's layout into a row indented by 22 pixels: a 20-pixel
  // collapse button plus 2 of spacing. This lines it up with the block sliders.
  pack->remove(*colorContrastSlider);
  { gradientGroup = new Orx_Group(X, Y, W, 70, _("Gradient Domain"));
    gradientGroup->direction = orx::packHorizontal;
    gradientGroup->labelsize(14);
    gradientGroup->align(FL_ALIGN_TOP_LEFT);
    { Orx_Group* o = new Orx_Group(X, Y, W, 70);
      o->direction = orx::packVertical;
      o->start_margin = 10;
      o->end_margin = 10;
      o->spacing = 10;
      { globalContrast = buildBlock(X, Y, globalContrastSpec, true);
      } // Block globalContrast
      { localContrast = buildBlock(X, Y, localContrastSpec, true);
      } // Block localContrast
      { Orx_Group* row = new Orx_Group(X, Y, 192, 20);
        row->direction = orx::packHorizontal;
        row->start_margin = 22;
        row->end();
        row->add(*colorContrastSlider);
      } // Orx_Group* row
      { smoothing = buildBlock(X, Y, smoothingSpec, false);
      } // Block smoothing
      o->end();
    } // Orx_Group* o
    gradientGroup->end();
  } // Orx_Group* gradientGroup
  Fl_Group::current(building);
  pack->insert(*gradientGroup, 0);
  // Every block starts collapsed: its holder leaves the group and is hidden, so packing gives it
  // no room. The linkage slot is connected here, not in connectSignals.
  for (Block* b : {&globalContrast, &localContrast, &smoothing}) {
    b->group->remove(*b->holder);
    b->holder->hide();
    b->linkage->signal_changed.connect([this, b] { onLinkageChanged(*b); });
  }
  // The three block sliders share one input width with the base's controls.
  alignInputs({globalContrast.slider, localContrast.slider, smoothing.slider});
}

// The curves leave redrawAfterTask, so the set keeps no pointer to a widget deleted with the
// panel. A collapsed block's holder has no parent to delete it, so it is deleted here.
compressorMappingUI::~compressorMappingUI() {
  for (Block* b : {&globalContrast, &localContrast, &smoothing}) {
    redrawAfterTask.erase(b->curve);
    if (!b->holder->parent()) delete b->holder;
  }
}

compressorMappingUI::Block compressorMappingUI::buildBlock(int X, int Y, const ControlSpec& spec,
                                                           bool withTabs) {
  // Value-initialised, so tabs and frequencyTab stay null for Smoothing. operatorRecord and
  // applyBlock check tabs before using it.
  Block b{};
  { b.group = new Orx_Group(X, Y, 301, 20);
    b.group->direction = orx::packVertical;
    b.group->spacing = 2;
    { Orx_Group* row = new Orx_Group(X, Y, 192, 20);
      row->direction = orx::packHorizontal;
      row->spacing = 2;
      { b.collapse = new OrxCollapseButton(X, Y, 20, 20);
        b.collapse->labeltype(FL_NORMAL_LABEL);
        b.collapse->align(FL_ALIGN_CENTER);
        b.collapse->labelsize(10);
        // A value of 1 means collapsed, the mapping setCollapsed uses.
        b.collapse->value(1);
      } // OrxCollapseButton* collapse
      { b.slider = makeControl(X + 22, Y, spec);
        // Without tabs the slider is narrowed to 100 pixels, and a blank 175-pixel box fills the
        // rest of the row.
        if (!withTabs) b.slider->size(100, 20);
        // onSliderChanged shifts the curve by the difference from this value, so it starts at the
        // slider's default.
        b.lastValue = spec.value;
      } // Orx_Input_Slider* slider
      if (!withTabs) {
        Orx_Box* o = new Orx_Box(X + 124, Y, 175, 20);
        o->labeltype(FL_NO_LABEL);
      } // Orx_Box* o
      row->end();
    } // Orx_Group* row
    { b.holder = new Orx_Group(X, Y, 301, 250);
      b.holder->direction = orx::packHorizontal;
      b.holder->start_margin = 22;
      if (withTabs) {
        b.tabs = new Orx_Tabs(X + 22, Y, 279, 250);
        b.tabs->direction = orx::packVertical;
        b.tabs->labelsize(12);
      }
      { Orx_Group* o = new Orx_Group(X + 22, Y + 25, 279, 225, withTabs ? _("Frequency") : nullptr);
        o->direction = orx::packVertical;
        o->end_margin = 4;
        o->spacing = 4;
        o->labelsize(12);
        if (withTabs) b.frequencyTab = o;
        { Orx_Group* frame = new Orx_Group(X + 22, Y, 279, 206);
          frame->direction = orx::packVertical;
          frame->start_margin = 2;
          frame->end_margin = 2;
          frame->box(FL_DOWN_BOX);
          frame->color(51);
          // Keeps the curve editor's drawing inside the sunken frame.
          frame->clip_children(1);
          { Orx_Group* row = new Orx_Group(X + 22, Y, 279, 180);
            row->direction = orx::packHorizontal;
            row->start_margin = 2;
            row->end_margin = 2;
            { b.curve = new OrxCurves(X + 24, Y, 275, 180);
              b.curve->color(51);
              b.curve->setMargins(5, 20, 5, 5);
              b.curve->fixedEnds = false;
              b.curve->showAxis = true;
              // Registered in redrawAfterTask; the destructor removes it again.
              redrawAfterTask.insert(b.curve);
            } // OrxCurves* curve
            row->end();
          } // Orx_Group* row
          { Orx_Group* row = new Orx_Group(X + 22, Y, 279, 20);
            row->direction = orx::packHorizontal;
            row->start_margin = 2;
            row->end_margin = 2;
            // A slow-wave icon at the left end and a fast-wave icon at the right flank the curve's
            // x axis, with a blank box between them.
            iconBox(X + 24, Y, orx::BuiltinImageKind::SlowWave);
            { Orx_Box* o = new Orx_Box(X + 44, Y, 210, 20);
              o->labeltype(FL_NO_LABEL);
            } // Orx_Box* o
            iconBox(X + 279, Y, orx::BuiltinImageKind::FastWave);
            row->end();
          } // Orx_Group* row
          frame->end();
        } // Orx_Group* frame
        { b.linkage = new OrxCurvePointLinkage(X + 22, Y, 275, 12);
        } // OrxCurvePointLinkage* linkage
        o->end();
      } // Orx_Group* o
      if (withTabs) b.tabs->end();
      b.holder->end();
    } // Orx_Group* holder
    b.group->end();
  } // Orx_Group* group
  return b;
}

void compressorMappingUI::connectSignals() {
  // The tables are rebuilt before the signal goes out, so listeners read the defaults' tables.
  defaultsButton->signal_clicked.connect([this](Fl_Widget*) {
    onDefaults();
    signal_changed.emit();
  });
  history->signal_state_selected.connect(
      sigc::hide(sigc::mem_fun(*this, &compressorMappingUI::loadHistoryState)));
  // Captures each block by reference: blocks are members, so the references live as long as the
  // panel.
  const auto wire = [this](Block& b) {
    b.collapse->signal_clicked.connect([this, &b](Fl_Widget*) {
      setCollapsed(b, b.collapse->value() != 0);
      signal_changed.emit();
    });
    b.slider->signal_value_changed.connect([this, &b](double v) {
      onSliderChanged(b, v);
      signal_changed.emit();
    });
    b.curve->signal_edited.connect([this, &b](Fl_Widget*) {
      updateTable(b);
      signal_changed.emit();
    });
  };
  wire(globalContrast);
  wire(localContrast);
  // Color Contrast feeds no band table, so its slot only emits.
  colorContrastSlider->signal_value_changed.connect([this](double) { signal_changed.emit(); });
  wire(smoothing);
  // The defaults come first, so the history restarts with the default state as the shown one.
  resetDefaults();
  restartHistory();
}

// After the base stores the new band count, all three tables are rebuilt at that length.
void compressorMappingUI::setLevelCount(int n) {
  OrxMappingBase::setLevelCount(n);
  updateGlobalContrastGains();
  updateLocalContrastFactors();
  updateSmoothingIterations();
}

void compressorMappingUI::updateGlobalContrastGains() { globalContrastGains = gainsOf(globalContrast); }
void compressorMappingUI::updateLocalContrastFactors() { localContrastFactors = factorsOf(localContrast); }
void compressorMappingUI::updateSmoothingIterations() { smoothingIterations = sweepsOf(smoothing); }

// Chooses by address; any block other than the two contrast blocks is treated as Smoothing.
void compressorMappingUI::updateTable(const Block& block) {
  if (&block == &globalContrast)
    updateGlobalContrastGains();
  else if (&block == &localContrast)
    updateLocalContrastFactors();
  else
    updateSmoothingIterations();
}

// A point held at the range's end stays there when the slider goes back: the curve keeps
// its shape only while it fits.
void compressorMappingUI::onSliderChanged(Block& block, double v) {
  // Set without a signal, since applyBlock and the operator's slots call this path as well as the
  // widget.
  setValue(block.slider, v);
  // The whole curve moves by the slider's step. From 1 to 3, d = 2 moves a point at 4 to 6, which
  // is clamped to the top of 5. Sliding back to 1 leaves that point at 3.
  const double d = v - block.lastValue;
  block.lastValue = v;
  std::vector<TMarker> points = block.curve->points(false);
  for (TMarker& p : points)
    p.SetY(std::clamp(p.GetY() + d, minimumOf(block.slider), maximumOf(block.slider)));
  block.curve->setPoints(points, false);
  updateTable(block);
}

void compressorMappingUI::onGlobalContrastChanged(double v) { onSliderChanged(globalContrast, v); }
void compressorMappingUI::onLocalContrastChanged(double v) { onSliderChanged(localContrast, v); }
void compressorMappingUI::onSmoothingChanged(double v) { onSliderChanged(smoothing, v); }

// Taking the holder out of the group frees its space in the packing. The parent checks make
// repeated calls harmless. The table is rebuilt because the engine's band curve includes the
// collapsed flag.
void compressorMappingUI::setCollapsed(Block& block, bool collapsed) {
  block.collapse->value(collapsed ? 1 : 0);
  if (collapsed) {
    if (block.holder->parent() == block.group) block.group->remove(*block.holder);
    block.holder->hide();
  } else {
    if (block.holder->parent() != block.group) block.group->add(*block.holder);
    block.holder->show();
  }
  scroll->redraw();
  updateTable(block);
}

void compressorMappingUI::setGlobalContrastCollapsed(bool c) { setCollapsed(globalContrast, c); }
void compressorMappingUI::setLocalContrastCollapsed(bool c) { setCollapsed(localContrast, c); }
void compressorMappingUI::setSmoothingCollapsed(bool c) { setCollapsed(smoothing, c); }

// The linkage mode becomes the curve's spline kind, which bandCurve passes to the engine.
void compressorMappingUI::onLinkageChanged(Block& block) {
  block.curve->setSplineKind(block.linkage->mode());
  updateTable(block);
  signal_changed.emit();
}

void compressorMappingUI::onGlobalLinkageChanged() { onLinkageChanged(globalContrast); }
void compressorMappingUI::onLocalLinkageChanged() { onLinkageChanged(localContrast); }
void compressorMappingUI::onSmoothingLinkageChanged() { onLinkageChanged(smoothing); }

// For the two contrast blocks: select the Frequency tab, collapse, set a user range whose -5 and 5
// match the slider, load preset 1, then flatten every point to 0. setCollapsed rebuilds the tables
// before the curves are reset, which is why onDefaults rebuilds them again.
void compressorMappingUI::resetDefaults() {
  for (Block* b : {&globalContrast, &localContrast}) {
    b->tabs->value(b->frequencyTab);
    setCollapsed(*b, true);
    b->curve->setUserRange(0, -5, 1, 5);
    b->curve->setPreset(1);
    std::vector<TMarker> points = b->curve->points(false);
    for (TMarker& p : points) p.SetY(0);
    b->curve->setPoints(points, false);
    b->linkage->setMode(b->curve->splineKind());
    setValue(b->slider, 0);
    b->lastValue = 0;
  }
  setCollapsed(smoothing, true);
  smoothing.curve->setPreset(1);
  smoothing.curve->setUserRange(0, 1, 1, 10);
  std::vector<TMarker> points = smoothing.curve->points(false);
  // Only the end points are raised to 10; the points of preset 1 between them keep their y.
  points.front().SetY(10);
  points.back().SetY(10);
  smoothing.curve->setPoints(points, false);
  smoothing.linkage->setMode(smoothing.curve->splineKind());
  setValue(smoothing.slider, 10);
  smoothing.lastValue = 10;
  // The base's post-processing defaults are reset last.
  OrxMappingBase::resetDefaults();
}

// Rebuilds all three tables from the fully reset blocks.
void compressorMappingUI::onDefaults() {
  resetDefaults();
  updateGlobalContrastGains();
  updateLocalContrastFactors();
  updateSmoothingIterations();
}

void compressorMappingUI::setBandStatistics(bool on) {
  // The pole statistics are reset to the current band count only when measuring is switched on.
  if (on) poles->reset(frequencyBandCount);
  measuringPoles = on;
}

// The tables follow every change of N only on the active panel; a panel that was not active
// when N changed computes fitting ones here.
orx::MappingSettings compressorMappingUI::mappingSettings() const {
  orx::MappingSettings s = OrxMappingBase::mappingSettings();
  // A negative band count counts as 0. A cached table of another length is recomputed here; for
  // example, 6 cached gains while the count is now 8 are recomputed. The method is const, so the
  // result is not stored.
  const std::size_t bands = std::size_t(std::max(frequencyBandCount, 0));
  s.compressor.gains =
      globalContrastGains.size() == bands ? globalContrastGains : gainsOf(globalContrast);
  s.compressor.factors =
      localContrastFactors.size() == bands ? localContrastFactors : factorsOf(localContrast);
  s.compressor.sweeps =
      smoothingIterations.size() == bands ? smoothingIterations : sweepsOf(smoothing);
  s.compressor.poles = poles;
  s.compressor.measurePoles = measuringPoles;
  return s;
}

orx::OperatorRecord compressorMappingUI::operatorRecord() const {
  orx::OperatorRecord record = OrxMappingBase::operatorRecord();
  // The compressor section is present in every record this panel builds.
  orx::CompressorToneRecord& t = record.compressor.emplace();
  const auto takeBlock = [](const Block& b, orx::CompressorBlockRecord& r) {
    r.value = b.slider->input->value();
    r.collapsed = b.collapse->value() != 0;
    // The tab is written only for a block with tabs that shows its Frequency tab.
    if (b.tabs && b.tabs->value() == b.frequencyTab) r.tab = "Frequency";
    r.curve = b.curve->storedPoints();
    r.curveLinkage = b.curve->splineKind();
  };
  takeBlock(globalContrast, t.globalContrast);
  takeBlock(localContrast, t.localContrast);
  t.colorContrast = colorContrastSlider->input->value();
  takeBlock(smoothing, t.smoothing);
  return record;
}

void compressorMappingUI::saveState(orx::json::Object& parent) const {
  // Written under "Compressor", the member that loadState and holdsCompressor look for.
  orx::writeOperator(operatorRecord(), orx::addObject(parent, "Compressor"));
}

// Smoothing applies its mode after its curve.
void compressorMappingUI::applyBlock(const orx::CompressorBlockRecord& r, Block& b) {
  // The value is applied first through onSliderChanged, which shifts the current points. Stored
  // points given in the record then replace them. updateTable at the end rebuilds the table from
  // the final state.
  const bool modeLast = &b == &smoothing;
  const auto applyMode = [&] {
    if (r.collapsed) setCollapsed(b, *r.collapsed);
  };
  // withinRange brings an out-of-range value into the slider's range.
  if (r.value) onSliderChanged(b, withinRange(b.slider, *r.value));
  if (!modeLast) applyMode();
  // "Luminance" names a tab this panel does not have: it changes nothing, as any other text.
  if (b.tabs && r.tab == "Frequency") b.tabs->value(b.frequencyTab);
  if (r.curve) b.curve->setStoredPoints(*r.curve);
  if (r.curveLinkage) {
    b.curve->setSplineKind(*r.curveLinkage);
    b.linkage->setMode(*r.curveLinkage);
  }
  if (modeLast) applyMode();
  updateTable(b);
}

void compressorMappingUI::applyOperatorRecord(const orx::OperatorRecord& record) {
  if (record.compressor) {
    const orx::CompressorToneRecord& t = *record.compressor;
    applyBlock(t.globalContrast, globalContrast);
    applyBlock(t.localContrast, localContrast);
    // Clamped to its range and set without a signal, like the other values of a record.
    if (t.colorContrast) setValue(colorContrastSlider, withinRange(colorContrastSlider, *t.colorContrast));
    applyBlock(t.smoothing, smoothing);
  }
  // The base applies its post-processing section after the Compressor's own controls.
  OrxMappingBase::applyOperatorRecord(record);
}

bool compressorMappingUI::loadState(const orx::json::Object& parent) {
  const orx::json::Value& stored = orx::findMember(parent, "Compressor");
  if (stored.type() != orx::json::Type::Object) return false;
  const orx::OperatorRecord record =
      orx::readOperator(stored.getObj(), orx::OperatorKind::compressor);
  applyOperatorRecord(record);
  // Reports whether the record held post-processing; it is false when there is no "Compressor"
  // object at all.
  return record.postProcessing.has_value();
}

std::string compressorMappingUI::stateText() const {
  orx::json::Object state;
  saveState(state);
  // Compact text, used for history snapshots and for shownState_; files are written formatted.
  return orx::json::write(orx::json::Value(std::move(state)));
}

void compressorMappingUI::saveStateFile() {
  const char* chosen = orx::FileChooser::instance()->run(
      _("Save state"), "", 0, Fl_Native_File_Chooser::BROWSE_SAVE_FILE, "", "");
  // A cancelled chooser returns null and nothing is written.
  if (!chosen) return;
  std::string path = chosen;
  orx::toNativePath(path);
  orx::json::Object state;
  saveState(state);
  orx::WriteRefusal refusal;
  if (!orx::replaceFile(path, orx::json::writeFormatted(orx::json::Value(std::move(state))),
                        refusal))
    orx::alert(orx::writeFailureMessage(path, refusal));
}

void compressorMappingUI::loadStateFile() {
  const char* chosen = orx::FileChooser::instance()->run(
      _("Load state"), "", 0, Fl_Native_File_Chooser::BROWSE_FILE, "", "");
  if (!chosen) return;
  std::string path = chosen;
  orx::toNativePath(path);
  std::string text, message;
  // The checks run in order: a readable regular file, valid JSON, then a "Compressor" object. Each
  // failure alerts and leaves the panel untouched.
  if (!readStateText(path, text, message)) {
    orx::alert(message);
    return;
  }
  orx::json::Value state;
  std::string error;
  if (!orx::json::read(text, state, &error)) {
    orx::alert(orx::formatMessage(
        _("\"%s\" is not a state file: %s. Choose a state file written by Save state."), path,
        withoutTag(error)));
    return;
  }
  if (!holdsCompressor(state)) {
    orx::alert(orx::formatMessage(
        _("\"%s\" holds no Compressor settings. Choose a state file written by Save state."),
        path));
    return;
  }
  // loadState's result is ignored here, and the change signal is emitted after the load.
  loadState(state.getObj());
  signal_changed.emit();
}

void compressorMappingUI::recordHistory() {
  // A typed value is applied on the release of Enter: until then the focused field holds it
  // but the controls it moves do not, and a snapshot would record half a change.
  const auto* field = dynamic_cast<const Orx_Value_Input*>(Fl::focus());
  // changed() on the focused field means a typed value has not been applied yet.
  if (field && field->changed()) return;
  if (!changed()) return;
  // The marks are cleared before the skip check, so a skipped change does not reappear in the next
  // snapshot.
  clearChanged();
  if (skipNextSnapshot) {
    skipNextSnapshot = false;
    return;
  }
  const std::string state = stateText();
  // When the selected branch reports position -1, the state shown before this change is pushed
  // first, so the history holds the state before the change as well as after it.
  if (history->branch(history->selectedBranch()).position == -1) history->push(shownState_);
  history->push(state);
  shownState_ = state;
}

// The marks are cleared at once rather than by skipping the next snapshot: a load that
// changes nothing sets no mark, and a pending skip would swallow the user's next change.
void compressorMappingUI::loadHistoryState() {
  orx::json::Value state;
  // A snapshot that does not parse or lacks "Compressor" is not applied. The marks are cleared and
  // shownState_ is taken again all the same.
  const bool applied = orx::json::read(history->currentState(), state) && holdsCompressor(state);
  if (applied) loadState(state.getObj());
  clearChanged();
  skipNextSnapshot = false;
  // shownState_ is the text of what the panel now shows; recordHistory may push it as the state
  // before the next change.
  shownState_ = stateText();
  if (applied) signal_changed.emit();
}

void compressorMappingUI::restartHistory() {
  // The history is emptied, and the current panel becomes the shown state with no pending marks or
  // skip.
  history->clear();
  clearChanged();
  skipNextSnapshot = false;
  shownState_ = stateText();
}

bool compressorMappingUI::changed() const {
  // Any block's collapse button, curve or slider, Color Contrast, or a base post-processing
  // control marked since the last clear counts as a change.
  for (const Block* b : {&globalContrast, &localContrast, &smoothing})
    if (orx::hasChangeMark(b->collapse) || orx::hasChangeMark(b->curve) || hasChange(b->slider))
      return true;
  return hasChange(colorContrastSlider) || postProcessingChanged();
}

// Clears exactly the marks that changed() reads, so the two stay in step.
void compressorMappingUI::clearChanged() {
  for (Block* b : {&globalContrast, &localContrast, &smoothing}) {
    orx::clearChangeMark(b->collapse);
    orx::clearChangeMark(b->curve);
    clearChange(b->slider);
  }
  clearChange(colorContrastSlider);
  clearPostProcessingChanged();
}
