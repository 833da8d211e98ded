// Stand-in for the gradient-domain Compressor panel until it is built: the post-processing
// of every operator panel and the undo bar, with the operations the module panel calls.
#pragma once
#include "tonemap/OrxMappingBase.h"

#include <array>
#include <vector>

class OrxHistory;

// The pole values of each frequency band of a 360-degree panorama, per relaxation sweep; 0
// marks a value not yet measured. Measured while bandStatisticsEnabled is set.
struct BandStatistics {
  std::array<double, 20> zenith{};
  std::array<double, 20> nadir{};
};
extern std::vector<BandStatistics> bandStatistics;
extern bool bandStatisticsEnabled;

class compressorMappingUI : public OrxMappingBase {
public:
  compressorMappingUI(int X, int Y, int W, int H, const char* L = nullptr);

  void connectSignals();
  void onDefaults();
  // Takes an undo snapshot when a control changed since the last one; the stand-in has no
  // parameters of its own to store yet.
  void recordHistory();
  // On: bandStatistics gets frequencyBandCount records of 20 unmeasured (0) zenith and
  // nadir values each. Both: bandStatisticsEnabled = on.
  void setBandStatistics(bool on);

  // "Compressor": {"PostProcessing": ...} in the module's section; the operator's own
  // "ToneMapping" comes with the real panel. loadState is false without the member.
  void saveState(orx::json::Object& parent) const;
  bool loadState(const orx::json::Object& parent);

  OrxHistory* history;
};
