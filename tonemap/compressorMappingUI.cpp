#include "tonemap/compressorMappingUI.h"

#include <algorithm>

#include "base/i18n.h"
#include "tonemap/OrxHistory.h"
#include "toolkit/Orx_Button.h"

compressorMappingUI::compressorMappingUI(int X, int Y, int W, int H, const char* L)
    : OrxMappingBase(X, Y, W, H, L) {
  Orx_Button* defaults =
      buildHeader(_("Resets all Compressor mapping parameters to their default values."));
  defaults->signal_clicked.connect([this](Fl_Widget*) {
    onDefaults();
    signal_changed.emit();
  });
  begin();
  { history = new OrxHistory(X + 150, Y + 10, W - 160);
  } // OrxHistory* history
  end();
}

void compressorMappingUI::connectSignals() {}

void compressorMappingUI::onDefaults() { resetDefaults(); }

void compressorMappingUI::recordHistory() {}

void compressorMappingUI::setBandStatistics(bool on) {
  if (on) poles->reset(frequencyBandCount);
  measuringPoles = on;
}

orx::MappingSettings compressorMappingUI::mappingSettings() const {
  orx::MappingSettings s = OrxMappingBase::mappingSettings();
  const std::size_t bands = std::size_t(std::max(frequencyBandCount, 0));
  s.compressor.gains.assign(bands, 1.0);
  s.compressor.factors.assign(bands, 0.0);
  s.compressor.sweeps.assign(bands, orx::PoleTable::sweepsPerBand);
  s.compressor.poles = poles;
  s.compressor.measurePoles = measuringPoles;
  return s;
}

void compressorMappingUI::saveState(orx::json::Object& parent) const {
  savePostProcessing(orx::addObject(parent, "Compressor"));
}

bool compressorMappingUI::loadState(const orx::json::Object& parent) {
  const orx::json::Value& section = orx::findMember(parent, "Compressor");
  if (section.type() != orx::json::Type::Object) return false;
  loadPostProcessing(section.getObj(), "PostProcessing");
  return true;
}
