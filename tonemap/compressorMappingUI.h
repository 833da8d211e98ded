// Stand-in for the gradient-domain Compressor panel until it is built: the post-processing
// of every operator panel and the undo bar, with the operations the module panel calls, and
// the Compressor's tables at their defaults (gain 1, local contrast 0, 20 sweeps per band).
#pragma once
#include "engine/tonemap/compressorSettings.h"
#include "tonemap/OrxMappingBase.h"

#include <memory>

class OrxHistory;

class compressorMappingUI : public OrxMappingBase {
public:
  compressorMappingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals();
  void onDefaults();
  // Takes an undo snapshot when a control changed since the last one; the stand-in has no
  // parameters of its own to store yet.
  void recordHistory();
  // On: the pole table gets frequencyBandCount bands of unmeasured values. Both: renders
  // started from now on measure missing pole values while `on`.
  void setBandStatistics(bool on);
  bool bandStatisticsEnabled() const { return measuringPoles; }

  // The base panel's values with the Compressor's tables, one entry per band.
  orx::MappingSettings mappingSettings() const override;

  // "Compressor": {"PostProcessing": ...} in the module's section; the operator's own
  // "ToneMapping" comes with the real panel. loadState is false without the member.
  void saveState(orx::json::Object& parent) const;
  bool loadState(const orx::json::Object& parent);

  OrxHistory* history;

private:
  std::shared_ptr<orx::PoleTable> poles = std::make_shared<orx::PoleTable>();
  bool measuringPoles = false;
};
