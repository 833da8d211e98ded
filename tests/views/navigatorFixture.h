// Fake module panels for the Navigator's tests: plain values behind the interfaces that the
// Navigator reads, and the signals it follows; what the render passes read of the panels
// comes from their fields, so that a test can run the real kernels. And a fixture whose
// recording renderer stands in for the render passes: it notes the stage flags and the
// region of every pass it is given.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/RenderSettings.h"
#include "image/model/Image.h"
#include "views/navigatorUI.h"

struct FakeAligner : NavigatorAligner {
  sigc::signal<void>& alignmentChangedSignal() override { return alignmentChanged; }
  int previewLevels() const override { return levels; }
  void setPreviewLevels(int mode) override { levels = mode; }
  int minimumPreviewLevels() const override { return 1; }
  bool tripodShown() const override { return true; }
  std::vector<orx::AlignmentSource> tripodSources() const override { return tripod; }
  sigc::signal<void> alignmentChanged;
  int levels = 0;
  std::vector<orx::AlignmentSource> tripod;
};

struct FakeExposer : NavigatorExposer {
  sigc::signal<void>& modeChangedSignal() override { return modeChanged; }
  sigc::signal<void>& changedSignal() override { return changed; }
  sigc::signal<void>& anchorChangedSignal() override { return anchorChanged; }
  int imageWidth() const override { return width; }
  int imageHeight() const override { return height; }
  int layerCount() const override { return int(rows.size()); }
  const orx::Image& layerImage(int row) const override { return rows.at(std::size_t(row)); }
  bool separationMaskShown() const override { return false; }
  int imageCount() const override { return int(rows.size()); }
  int previewLevels() const override { return levels; }
  void setPreviewLevels(int mode) override { levels = mode; }
  int minimumPreviewLevels() const override { return mode == orx::blendCreativeMode ? 2 : 1; }
  int activeMode() const override { return mode; }
  std::vector<int> shownRows() const override { return shown; }
  orx::AverageSettings averageSettings() const override { return average; }
  orx::CreativeSettings creativeSettings() const override { return creative; }
  orx::SeparationSettings separationSettings() const override { return separation; }
  // Writes `published` into the scene.
  void publishValueRange(orx::SceneState& state) override;
  void showMergedStatistics(const orx::MergedStatistics&) override {}
  sigc::signal<void> modeChanged, changed, anchorChanged;
  int width = 0, height = 0, levels = 0, mode = orx::blendAverageMode;
  std::vector<orx::Image> rows;
  std::vector<int> shown;
  orx::AverageSettings average;
  orx::CreativeSettings creative;
  orx::SeparationSettings separation;
  struct {
    float low = -10.0f, high = 10.0f;
    vigra::Diff2D darkest{0, 0}, brightest{0, 0};
  } published;
};

struct FakeCompressor : NavigatorCompressor {
  sigc::signal<void>& operatorSelectedSignal() override { return selected; }
  sigc::signal<void>& operatorChangedSignal() override { return changed; }
  sigc::signal<void>& postProcessingChangedSignal() override { return postProcessing; }
  int previewPyramidMode() const override { return mode; }
  void setPreviewPyramidMode(int m) override { mode = m; }
  int requiredPyramidMode() const override { return toneOperator == orx::compressorOperator ? 3 : 1; }
  orx::ToneMappingOperator activeOperator() const override { return toneOperator; }
  // The tables and lookup measured last, as the panel keeps them, and a tone curve as every
  // panel has one.
  orx::MappingSettings mappingSettings() const override {
    orx::MappingSettings s = mapping;
    if (!s.toneCurve) s.toneCurve.emplace();
    return s;
  }
  void setInputRange(double min, double max) override { inputRanges.push_back({min, max}); }
  void setLevelCount(int levels) override { levelCount = levels; }
  void setBandStatistics(bool on) override { bandStatistics.push_back(on); }
  void keepToneMapping(orx::ToneMappingOperator, const std::optional<orx::MappingTables>& tables,
                       std::shared_ptr<const orx::CellTable> toneLut) override;
  // Tables and lookup that let post-processing run.
  orx::MappingTables updateMappingHistogram(orx::ToneMappingOperator, const orx::SceneState&,
                                            const orx::PyramidPreviewImage<float>&);
  sigc::signal<void> selected, changed, postProcessing;
  int mode = 0, levelCount = 0;
  orx::ToneMappingOperator toneOperator = orx::simplexOperator;
  std::vector<std::pair<double, double>> inputRanges;
  std::vector<bool> bandStatistics;
  orx::MappingSettings mapping;
};

// The panels of a test hold what `s` says the passes read.
inline void holdSettings(FakeAligner& aligner, FakeExposer& exposer, FakeCompressor& compressor,
                         const orx::RenderSettings& s) {
  aligner.tripod = s.tripod;
  exposer.shown = s.shownRows;
  exposer.average = s.average;
  compressor.toneOperator = orx::ToneMappingOperator(s.toneOperator);
  compressor.mapping = s.mapping;
}

namespace navtest {

// One pass as the renderer saw it: the navigator's region passes and the tile passes of
// the preview set (or of a probe's temporary set).
struct Pass {
  orx::PreviewStageFlags flags;
  orx::PreviewGeometry region;
  bool tiles = false;
  bool previewSet = false;
  // What the pass was given of the Compressor.
  int toneOperator = orx::identityOperator;
  bool measuresPoles = false;
};

std::string text(orx::PreviewStageFlags f);

// The Navigator window on the fake panels, with its passes replaced by recording ones.
class NavigatorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Images of w x h pixels, one row each, loaded into the views (rebuildViews).
  void loadImages(int w, int h, int count = 2);
  // Shows the preview page with the preview set placed over the whole image.
  void showPreviewSet();
  std::vector<Pass> takePasses();
  // The stage flags of the runs of consecutive navigator passes, in order.
  static std::vector<std::string> navigatorStages(const std::vector<Pass>& passes);
  static int navigatorRegions(const std::vector<Pass>& passes);
  static std::vector<std::string> tileStages(const std::vector<Pass>& passes);
  double progressTotal() const;

  FakeAligner aligner;
  FakeExposer exposer;
  FakeCompressor compressor;
  std::unique_ptr<navigatorUI> window;
  int changes = 0;
  std::mutex recordLock;
  std::vector<Pass> recorded;
  // Runs on the rendering thread before each recorded pass.
  std::function<void(const Pass&)> onPass;
  // Called by the tile pass for a probe's 1 x 1 set: the merged value at that position.
  std::function<orx::FloatRgb(vigra::Diff2D)> probeValue;
};

}  // namespace navtest
