// The HDR creation panel tests: a shown window holding the module panel, and synthetic
// images whose statistics the tests choose.
#pragma once
#include <vector>

#include "image/model/Image.h"
#include "modules/ORXExposerUI.h"
#include "tests/toolkit/DisplayFixture.h"

class Orx_Expose_Layer;

namespace orxtest {

// A blank image with a smooth green-channel bump between `lower` and `upper` EV in every
// channel (maxima at `upper`) and the given light value (FLT_MAX: unknown).
orx::Image syntheticImage(double lower, double upper, float lightValue);

}  // namespace orxtest

class ExposerTest : public ToolkitTest {
 public:
  void SetUp() override;
  void TearDown() override;

  // Shows the window with the wired module panel at (0, 0).
  void showExposer();
  Orx_Expose_Layer* averageRow(int index) const;
  // Rows of the Average list from the top, by their images' light values.
  std::vector<float> averageLightValues() const;

  ORXExposerUI* exposer = nullptr;
};
