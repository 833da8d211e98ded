// The tone-mapping module panel: one tab per operator, each showing its operator panel. It
// tells the engine which operator and which panel are active, hands the dynamic range and
// the image's input range to every panel, keeps the pyramid mode the previews were built
// for, and re-emits the panels' signals upward. GUI thread, except the getters the render
// task reads while input outside the active panel is blocked.
#pragma once
#include <sigc++/signal.h>

#include <optional>
#include <utility>

#include "base/json.h"
#include "engine/RenderSettings.h"
#include "engine/records/toneMappingRecords.h"
#include "toolkit/Orx_Group.h"
#include "views/navigatorPanels.h"

class Fl_Widget;
class Orx_Tabs;
class OrxMappingBase;
class compressorMappingUI;
class identityMappingUI;
class receptorMappingUI;
class simplexMappingUI;

class ORXCompressorUI : public Orx_Group, public NavigatorCompressor {
public:
  // The application gives 416 x 450.
  ORXCompressorUI(int X, int Y, int W, int H, const char* L = nullptr);

  // An operator panel's own parameters (or its Defaults) changed: re-render tone mapping.
  sigc::signal<void> signal_operator_changed;
  // A post-processing control of any panel changed: re-render post-processing only.
  sigc::signal<void> signal_post_processing_changed;
  // The user switched the operator tab; a tab selected by code emits nothing.
  sigc::signal<void> signal_operator_selected;
  sigc::signal<void>& operatorSelectedSignal() override { return signal_operator_selected; }
  sigc::signal<void>& operatorChangedSignal() override { return signal_operator_changed; }
  sigc::signal<void>& postProcessingChangedSignal() override {
    return signal_post_processing_changed;
  }

  // Once after construction: the panels' wiring and this panel's re-emissions; selects
  // Simplex.
  void connectSignals();
  // The operator panels' defaults with the Identity panel's fresh limits, an empty undo
  // history and the Simplex tab; no signal.
  void reset();

  // The engine picks its kernel by this number; projects store the operator by name.
  orx::ToneMappingOperator activeOperator() const override;
  OrxMappingBase* activeMapping() const;

  // Every panel's Dynamic Range (EV), Identity, Simplex, Receptor, Compressor in turn.
  void setDynamicRange(double ev);
  // The merged image's EV range, to every panel in the same order.
  void setInputRange(double min, double max) override;
  // The Navigator's hand-over to the active operator panel.
  orx::MappingSettings mappingSettings() const override;
  void setLevelCount(int levels) override;
  void setBandStatistics(bool on) override;
  void keepToneMapping(orx::ToneMappingOperator op, const std::optional<orx::MappingTables>& tables,
                       std::shared_ptr<const orx::CellTable> toneLut) override;
  // The operator panel of `op`.
  OrxMappingBase* mapping(orx::ToneMappingOperator op) const;

  // The pyramid mode the Navigator built the previews in: 0 unset, 1 one level at the
  // reference size, 3 a full pyramid from the full image size.
  int previewPyramidMode() const override { return previewPyramidMode_; }
  void setPreviewPyramidMode(int mode) override { previewPyramidMode_ = mode; }
  // 3 for the Compressor, whose solver needs the full pyramid; 1 for the others.
  int requiredPyramidMode() const override;

  // The project section "ORXCompressor": {"Active": operator name, "Identity", "Simplex",
  // "Receptor", "Compressor"}, appended to the project object. Loading selects the named
  // operator's tab and reads each panel's member that is present; absent members and an
  // unknown name leave things as they are, and nothing is emitted.
  void saveSettings(orx::json::Object& project) const;
  void loadSettings(const orx::json::Object& project);
  // The same as a record: taken from the panels, and applied to them as loadSettings does.
  // The Identity panel then takes the last input range again, as a fresh panel takes the
  // first one after the record.
  orx::ToneMappingRecord record() const;
  void applyRecord(const orx::ToneMappingRecord& record);

  // Slot of the toolkit's idle signal: an undo snapshot of the Compressor panel while it is
  // the active operator.
  void recordHistoryOnIdle();

  Orx_Tabs* tabs;
  Fl_Group* identityTab;
  Fl_Group* simplexTab;
  Fl_Group* receptorTab;
  Fl_Group* compressorTab;
  identityMappingUI* identity;
  simplexMappingUI* simplex;
  receptorMappingUI* receptor;
  compressorMappingUI* compressor;

private:
  void onTabChanged(Fl_Widget*);
  void selectSimplex();

  int previewPyramidMode_ = 0;
  // The last input range the panels were given: the Navigator passes only a new one, so a
  // project of images with the same range gets none after a reset.
  std::optional<std::pair<double, double>> inputRange_;
};
