// The gradient-domain Compressor's panel: global contrast, local contrast and smoothing, each
// one value for every frequency band (a collapsed block, driven by its slider) or a curve
// over the bands (an expanded block), turned into the per-band tables the engine reads; the
// undo history of the panel's states and the state files that keep them.
//
// Bands are the preview pyramid's levels, band 0 the coarsest, N = frequencyBandCount; a
// band's curve value is the curve at (k + 0.5) / N. GUI thread only, except
// setBandStatistics (see there).
#pragma once
#include "engine/tonemap/compressorSettings.h"
#include "tonemap/OrxMappingBase.h"

#include <FL/Fl_RGB_Image.H>

#include <memory>
#include <string>
#include <vector>

class Fl_Group;
class OrxHistory;
class Orx_Tabs;

class compressorMappingUI : public OrxMappingBase {
public:
  // One parameter block: a row of collapse button and slider, and below it the curve holder,
  // which is a child of the block group only while the block is expanded.
  struct Block {
    Orx_Group* group;
    OrxCollapseButton* collapse;  // value 1: collapsed, the slider drives every band
    Orx_Input_Slider* slider;
    double lastValue;  // the slider's value at the previous change, by which the curve moves
    Orx_Group* holder;
    Orx_Tabs* tabs;            // null for smoothing
    Fl_Group* frequencyTab;    // the "Frequency" tab; null for smoothing
    OrxCurves* curve;          // x 0..1 over the bands, y in the slider's range
    OrxCurvePointLinkage* linkage;
  };

  // The tables stay empty until the first setLevelCount.
  compressorMappingUI(int X, int Y, int W, int H, const char* L = nullptr);
  ~compressorMappingUI() override;

  // Once, from the module panel: every control to its handler and then to signal_changed;
  // ends with resetDefaults and an empty history that starts from the defaults.
  void connectSignals();

  // N = n, then the three tables.
  void setLevelCount(int n) override;

  // gains[k] = 2^(c_k * 0.5 * k / (N - 1)), c_k the slider's value or the curve's value of
  // band k; a single band gets 1, as band 0 does for any N.
  void updateGlobalContrastGains();
  // factors[k] = 0.5 * c_k.
  void updateLocalContrastFactors();
  // sweeps[k] = 2 * trunc(c_k), held in 0..20 (the pole table's sweeps per band); a curve
  // value that is not finite takes the slider's count.
  void updateSmoothingIterations();

  // A slider's new value: the block's curve moves by the change, its points held in the
  // slider's range, and the block's table follows.
  void onGlobalContrastChanged(double v);
  void onLocalContrastChanged(double v);
  void onSmoothingChanged(double v);
  // Collapsed (slider mode) or expanded (curve mode); the table follows at once.
  void setGlobalContrastCollapsed(bool collapsed);
  void setLocalContrastCollapsed(bool collapsed);
  void setSmoothingCollapsed(bool collapsed);
  // The point linkage's mode becomes the curve's spline kind; emits signal_changed.
  void onGlobalLinkageChanged();
  void onLocalLinkageChanged();
  void onSmoothingLinkageChanged();

  // Every block collapsed; contrasts 0 with curves flat at 0 over -5..5, smoothing 10 with a
  // curve flat at 10 over 1..10; then the post-processing defaults. Tables untouched.
  void resetDefaults();
  // resetDefaults and the three tables (the Defaults button, the module's reset); no signal.
  void onDefaults();

  // On: the pole table gets N bands of unmeasured values. Both: whether renders started from
  // now on measure missing pole values. Called by the preview render's task thread while no
  // relaxation runs.
  void setBandStatistics(bool on);
  bool bandStatisticsEnabled() const { return measuringPoles; }

  // The base panel's values with the three tables, one entry per band.
  orx::MappingSettings mappingSettings() const override;

  // The panel's "ToneMapping" (with Color Contrast) and post-processing, and a record
  // applied: each present value brought into its control's range. Emits nothing.
  orx::OperatorRecord operatorRecord() const override;
  void applyOperatorRecord(const orx::OperatorRecord& record) override;

  // Appends "Compressor": {"ToneMapping": ..., "PostProcessing": ...}.
  void saveState(orx::json::Object& parent) const;
  // Applies parent["Compressor"]: the tone-mapping members present (each brought into its
  // control's range; another type or a value that is not finite counts as absent), then
  // "PostProcessing". False without "Compressor" (nothing changes) or without
  // "PostProcessing". Emits nothing.
  bool loadState(const orx::json::Object& parent);

  // The top bar's buttons: a state file through the file chooser. A save replaces the file
  // only after a complete write, else an alert and the old file stays; a load of anything
  // but a state file names the file and the reason and changes nothing. A load that
  // applied "Compressor" emits signal_changed.
  void saveStateFile();
  void loadStateFile();

  // Slot of the idle signal while the Compressor tab is shown: when a control changed, the
  // state becomes the selected branch's next one; an empty branch first gets the state
  // shown before the change, so that the change can be undone.
  void recordHistory();
  // Slot of the history bar: loads its current state and emits signal_changed when it
  // applied; the load itself is not recorded.
  void loadHistoryState();
  // Empties the history; the current state is what the first change can be undone to.
  void restartHistory();
  // Whether a control of the snapshot changed since the last clear.
  bool changed() const;
  void clearChanged();

  // The "Compressor" object as compact JSON text (a history state).
  std::string stateText() const;

  Orx_Button* defaultsButton;
  OrxHistory* history;
  Orx_Button* loadStateButton;
  Orx_Button* saveStateButton;
  Orx_Group* gradientGroup;
  Block globalContrast;
  std::vector<double> globalContrastGains;
  Block localContrast;
  std::vector<double> localContrastFactors;
  Block smoothing;
  std::vector<int> smoothingIterations;

private:
  Block buildBlock(int X, int Y, const ControlSpec& spec, bool withTabs);
  void onSliderChanged(Block& block, double v);
  void setCollapsed(Block& block, bool collapsed);
  void onLinkageChanged(Block& block);
  void updateTable(const Block& block);
  void applyBlock(const orx::CompressorBlockRecord& record, Block& block);
  // Where the history stands: the state text last recorded or loaded.
  std::string shownState_;

  std::shared_ptr<orx::PoleTable> poles = std::make_shared<orx::PoleTable>();
  bool measuringPoles = false;
  // The state buttons' images: a button does not own its image.
  std::vector<std::unique_ptr<Fl_RGB_Image>> buttonImages_;
};
