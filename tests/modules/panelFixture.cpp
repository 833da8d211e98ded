/*
 * Supplies the panel tests with synthetic images and a fixture that opens the exposure module
 * panel in the toolkit window. SetUp starts plotting after the toolkit and TearDown stops it after
 * the toolkit's teardown, while showExposer wires the panel's signals and an 8-bit camera response
 * before showing the window.
 */
#include "tests/modules/panelFixture.h"

#include <cmath>

#include "image/model/ImageData.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/averageBlendingUI.h"
#include "plot/plotting.h"
#include "toolkit/backgroundTask.h"

orx::Image orxtest::syntheticImage(double lower, double upper, float lightValue) {
  orx::Image image;
  ImageData& data = *image.data;
  for (int c = 0; c < 3; ++c) {
    Orx_Histogram& h = data.histograms[c];
    const int first = h.FindBin(lower), last = h.FindBin(upper);
    for (int j = first; j <= last; ++j)
      h.SetBinContent(j, std::round(1000.0 * std::sin(M_PI * (j - first) / (last - first)) + 10));
    data.minimum[c] = float(lower);
    data.maximum[c] = float(upper);
  }
  data.lightValue = lightValue;
  return image;
}

void ExposerTest::SetUp() {
  ToolkitTest::SetUp();
  orx::initPlotting();
  window->size(416, 520);
  exposer = new ORXExposerUI(0, 0, 416, 510);
}

void ExposerTest::TearDown() {
  ToolkitTest::TearDown();
  orx::shutdownPlotting();
}

void ExposerTest::showExposer() {
  exposer->connectSignals();
  // What a parameter set of an 8-bit camera gives.
  exposer->setMinResponse(-6.6);
  exposer->setMaxResponse(-0.15);
  exposer->setDisplayRange(8);
  show();
}

Orx_Expose_Layer* ExposerTest::averageRow(int index) const {
  return exposer->average()->row(index);
}

std::vector<float> ExposerTest::averageLightValues() const {
  // Collects the Average rows' light values top to bottom, so tests can check the list's order.
  std::vector<float> values;
  for (int i = 0; i < exposer->average()->rowCount(); ++i)
    values.push_back(averageRow(i)->imageData().lightValue);
  return values;
}
