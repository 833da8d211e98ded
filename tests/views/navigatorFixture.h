// Fake module panels for the Navigator's tests: plain values behind the interfaces that the
// Navigator reads, and the signals it follows. What the render passes read of the panels
// comes from the `settings` fields, so that a test can run the real kernels.
#pragma once
#include <sigc++/signal.h>

#include <memory>
#include <vector>

#include "engine/RenderSettings.h"
#include "image/model/Image.h"
#include "views/navigatorPanels.h"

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
  int minimumPreviewLevels() const override { return 1; }
  int activeMode() const override { return orx::blendAverageMode; }
  std::vector<int> shownRows() const override { return shown; }
  orx::AverageSettings averageSettings() const override { return average; }
  void publishValueRange() override {}
  void showMergedStatistics(const orx::PyramidPreviewImage<orx::FloatRgb>&) override {}
  sigc::signal<void> modeChanged, changed, anchorChanged;
  int width = 0, height = 0, levels = 0;
  std::vector<orx::Image> rows;
  std::vector<int> shown;
  orx::AverageSettings average;
};

struct FakeCompressor : NavigatorCompressor {
  sigc::signal<void>& operatorSelectedSignal() override { return selected; }
  sigc::signal<void>& operatorChangedSignal() override { return changed; }
  sigc::signal<void>& postProcessingChangedSignal() override { return postProcessing; }
  int previewPyramidMode() const override { return mode; }
  void setPreviewPyramidMode(int m) override { mode = m; }
  int requiredPyramidMode() const override { return 1; }
  orx::ToneMappingOperator activeOperator() const override { return toneOperator; }
  orx::MappingSettings mappingSettings() const override { return mapping; }
  void setInputRange(double, double) override {}
  void setLevelCount(int) override {}
  void setBandStatistics(bool) override {}
  orx::MappingTables updateMappingHistogram(const orx::PyramidPreviewImage<float>&) override {
    return mapping.tables;
  }
  std::shared_ptr<const TH1D> buildToneLut() override { return mapping.toneLut; }
  sigc::signal<void> selected, changed, postProcessing;
  int mode = 0;
  orx::ToneMappingOperator toneOperator = orx::simplexOperator;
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
