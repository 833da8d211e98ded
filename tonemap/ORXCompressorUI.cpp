/*
 * Builds the tone-mapping module panel: four operator tabs above four operator panels that share
 * one rectangle, with only the selected tab's panel shown. The selected tab alone decides which
 * operator is active. activeOperator reads it, mapping turns an operator into its panel, and each
 * Navigator hand-over either goes to all four panels or to the active one. connectSignals must run
 * once after construction; it wires the panels, forwards their signals through this panel's three
 * signals and selects Simplex. Records and project sections carry the active operator by name,
 * plus each panel's own record.
 */
#include "tonemap/ORXCompressorUI.h"

#include <sigc++/adaptors/hide.h>

#include <cmath>

#include "base/i18n.h"
#include "tonemap/OrxHistory.h"
#include "tonemap/compressorMappingUI.h"
#include "tonemap/identityMappingUI.h"
#include "tonemap/receptorMappingUI.h"
#include "tonemap/simplexMappingUI.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Tabs.h"

namespace {

// An empty group that only carries a tab's label and tooltip.
Fl_Group* makeTab(int W, const char* label, const char* tooltip) {
  // The group only carries a label and tooltip; end() closes it at once so the widgets created
  // next are not added inside it.
  Orx_Group* o = new Orx_Group(0, 20, W, 10, label);
  o->labelsize(12);
  o->tooltip(tooltip);
  o->end();
  return o;
}

// An operator panel's place below the tabs.
template <class Panel>
Panel* makePanel(int W, int H) {
  // All four panels get the same rectangle below the strip and are told apart only by which one is
  // visible.
  Panel* o = new Panel(0, 25, W, H - 25);
  o->box(FL_FLAT_BOX);
  o->color(49);
  o->labelsize(14);
  return o;
}

}  // namespace

ORXCompressorUI::ORXCompressorUI(int X, int Y, int W, int H, const char* L)
    : Orx_Group(0, 0, W, H, L) {
  box(FL_NO_BOX);
  color(49);
  labeltype(FL_NO_LABEL);
  { tabs = new Orx_Tabs(0, 0, W, 30);
    tabs->selection_color(12);
    tabs->labelsize(12);
    tabs->labelcolor(7);
    identityTab = makeTab(W, _("Identity"),
        _("Identity mapping does not modify the HDR image. Use Identity to inspect and save the "
          "HDR image."));
    simplexTab = makeTab(W, _("Simplex"),
        _("Simplex is a simple tone mapping operator. Simplex produces poor contrast but is "
          "fast and hence used for an initial overview of the scene."));
    receptorTab = makeTab(W, _("Receptor"),
        _("Receptor is a reasonably fast global tone mapping operator. Receptor produces smooth "
          "images for all possible parameter settings. However, concerning contrast and detail "
          "rendition Receptor is not comparable to Compressor."));
    // Receptor and Compressor tabs start hidden; the real selection is made later by
    // connectSignals through selectSimplex.
    receptorTab->hide();
    compressorTab = makeTab(W, _("Compressor"),
        _("Compressor is a locally acting tone mapping operator. Compressor implements a "
          "sophisticated algorithm yielding vivid, naturalistic looking results."));
    compressorTab->hide();
    tabs->end();
  } // Orx_Tabs* tabs
  { identity = makePanel<identityMappingUI>(W, H);
  } // identityMappingUI* identity
  { simplex = makePanel<simplexMappingUI>(W, H);
  } // simplexMappingUI* simplex
  { receptor = makePanel<receptorMappingUI>(W, H);
    // Receptor and Compressor panels start hidden; onTabChanged later hides every panel but the
    // active one.
    receptor->hide();
  } // receptorMappingUI* receptor
  { compressor = makePanel<compressorMappingUI>(W, H);
    compressor->hide();
  } // compressorMappingUI* compressor
  { Orx_Box* o = new Orx_Box(W - 5, H - 1, 1, 1, "resizable");
    o->hide();
    resizable(o);
  } // Orx_Box* o
  end();
  position(X, Y);
}

void ORXCompressorUI::connectSignals() {
  // sigc calls slots in connection order, so onTabChanged has already swapped the visible panel
  // when listeners of signal_operator_selected run; hide drops the widget argument that emit does
  // not take.
  tabs->signal_tab_changed.connect(sigc::mem_fun(*this, &ORXCompressorUI::onTabChanged));
  tabs->signal_tab_changed.connect(
      sigc::hide(sigc::mem_fun(signal_operator_selected, &sigc::signal<void>::emit)));
  identity->connectSignals();
  simplex->connectSignals();
  receptor->connectSignals();
  compressor->connectSignals();
  // A parameter change in any panel is re-emitted as signal_operator_changed, whether or not that
  // panel is the active one.
  for (OrxMappingBase* panel : {static_cast<OrxMappingBase*>(identity),
                                static_cast<OrxMappingBase*>(simplex),
                                static_cast<OrxMappingBase*>(receptor),
                                static_cast<OrxMappingBase*>(compressor)})
    panel->signal_changed.connect(sigc::mem_fun(signal_operator_changed, &sigc::signal<void>::emit));
  for (OrxMappingBase* panel : {static_cast<OrxMappingBase*>(identity),
                                static_cast<OrxMappingBase*>(simplex),
                                static_cast<OrxMappingBase*>(receptor),
                                static_cast<OrxMappingBase*>(compressor)})
    panel->signal_post_processing_changed.connect(
        sigc::mem_fun(signal_post_processing_changed, &sigc::signal<void>::emit));
  // Selecting by code calls onTabChanged directly instead of going through the tab signal, so
  // connectSignals itself emits nothing.
  selectSimplex();
}

void ORXCompressorUI::selectSimplex() {
  tabs->value(simplexTab);
  onTabChanged(tabs);
}

void ORXCompressorUI::onTabChanged(Fl_Widget*) {
  // Hiding all four before showing the active one leaves exactly one panel visible, whatever was
  // shown before.
  for (Fl_Widget* panel : {static_cast<Fl_Widget*>(identity), static_cast<Fl_Widget*>(simplex),
                           static_cast<Fl_Widget*>(receptor), static_cast<Fl_Widget*>(compressor)})
    panel->hide();
  activeMapping()->show();
}

orx::ToneMappingOperator ORXCompressorUI::activeOperator() const {
  const Fl_Widget* tab = tabs->value();
  if (tab == identityTab) return orx::identityOperator;
  if (tab == simplexTab) return orx::simplexOperator;
  if (tab == receptorTab) return orx::receptorOperator;
  // Any other selected widget, including no selection at all, counts as Compressor.
  return orx::compressorOperator;
}

OrxMappingBase* ORXCompressorUI::activeMapping() const { return mapping(activeOperator()); }

OrxMappingBase* ORXCompressorUI::mapping(orx::ToneMappingOperator op) const {
  switch (op) {
    case orx::identityOperator: return identity;
    case orx::simplexOperator: return simplex;
    case orx::receptorOperator: return receptor;
    // Compressor, and any value outside the four cases, falls through to the Compressor panel.
    case orx::compressorOperator: break;
  }
  return compressor;
}

void ORXCompressorUI::setDynamicRange(double ev) {
  identity->onDynamicRangeChanged(ev);
  simplex->onDynamicRangeChanged(ev);
  receptor->onDynamicRangeChanged(ev);
  compressor->onDynamicRangeChanged(ev);
}

void ORXCompressorUI::setInputRange(double min, double max) {
  const double width = max - min;
  // Only a positive, finite width is remembered for applyRecord; for example min 2 and max 2, or a
  // NaN end, keep the previous range. The panels are still called either way and apply the same
  // check themselves.
  if (width > 0 && std::isfinite(width)) inputRange_ = {min, max};
  identity->setInputRange(min, max);
  simplex->setInputRange(min, max);
  receptor->setInputRange(min, max);
  compressor->setInputRange(min, max);
}

orx::MappingSettings ORXCompressorUI::mappingSettings() const {
  return activeMapping()->mappingSettings();
}

void ORXCompressorUI::setLevelCount(int levels) { activeMapping()->setLevelCount(levels); }

void ORXCompressorUI::setBandStatistics(bool on) { compressor->setBandStatistics(on); }

void ORXCompressorUI::keepToneMapping(orx::ToneMappingOperator op,
                                      const std::optional<orx::MappingTables>& tables,
                                      std::shared_ptr<const orx::CellTable> toneLut) {
  OrxMappingBase* panel = mapping(op);
  // An absent table set or a null LUT leaves that part of the panel as it was, so tables and LUT
  // can be updated independently.
  if (tables) {
    panel->mappingTables = *tables;
    orx::showMappingTables(*tables, *panel);
  }
  if (toneLut) panel->toneLut = std::move(toneLut);
}

int ORXCompressorUI::requiredPyramidMode() const {
  return activeOperator() == orx::compressorOperator ? 3 : 1;
}

void ORXCompressorUI::recordHistoryOnIdle() {
  // Snapshots are taken only while Compressor is active, so idle time on other tabs adds nothing
  // to its undo history.
  if (activeOperator() == orx::compressorOperator) compressor->recordHistory();
}

void ORXCompressorUI::reset() {
  identity->onDefaults();
  // Only the Identity panel gets its Exposure and Dynamic Range limits restored.
  identity->resetLimits();
  simplex->onDefaults();
  receptor->onDefaults();
  compressor->onDefaults();
  compressor->restartHistory();
  selectSimplex();
}

namespace {
// The operator names stored in projects, in the same order as the tabs in applyRecord; record()
// indexes this array by the operator value.
const char* const operatorNames[] = {"Identity", "Simplex", "Receptor", "Compressor"};
}  // namespace

orx::ToneMappingRecord ORXCompressorUI::record() const {
  orx::ToneMappingRecord r;
  // The operator value is used directly as the index into operatorNames.
  r.active = operatorNames[activeOperator()];
  r.identity = identity->operatorRecord();
  r.simplex = simplex->operatorRecord();
  r.receptor = receptor->operatorRecord();
  r.compressor = compressor->operatorRecord();
  return r;
}

void ORXCompressorUI::applyRecord(const orx::ToneMappingRecord& r) {
  Fl_Group* const operatorTabs[] = {identityTab, simplexTab, receptorTab, compressorTab};
  // Matching is by exact string, so a name that matches none of the four selects no tab and the
  // current operator stays.
  for (int op = 0; op < 4; ++op) {
    if (r.active != operatorNames[op]) continue;
    // This selection also bypasses the tab signal, so applying a record emits nothing.
    tabs->value(operatorTabs[op]);
    onTabChanged(tabs);
  }
  if (r.identity) identity->applyOperatorRecord(*r.identity);
  if (r.simplex) simplex->applyOperatorRecord(*r.simplex);
  if (r.receptor) receptor->applyOperatorRecord(*r.receptor);
  if (r.compressor) compressor->applyOperatorRecord(*r.compressor);
  // A reset gave the Identity panel a fresh panel's limits, within which its stored values
  // were taken; the last range ties them now, since the Navigator passes a range only where
  // the new images' differs.
  if (inputRange_) identity->setInputRange(inputRange_->first, inputRange_->second);
}

void ORXCompressorUI::saveSettings(orx::json::Object& project) const {
  // addObject appends the "ORXCompressor" section to the project object, and the record is written
  // into that section.
  orx::writeToneMapping(record(), orx::addObject(project, "ORXCompressor"));
}

void ORXCompressorUI::loadSettings(const orx::json::Object& project) {
  const orx::json::Value& section = orx::findMember(project, "ORXCompressor");
  // A missing section, or one that is not a JSON object, leaves every panel unchanged.
  if (section.type() == orx::json::Type::Object) applyRecord(orx::readToneMapping(section.getObj()));
}
