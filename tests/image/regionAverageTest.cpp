#include "image/model/regionAverage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Rgb = vigra::RGBValue<float>;
}

TEST(RegionAverage, MeanOfWhatTheRegionVisits) {
  // Stored 2 x 3 buffer (W 2, H 3), rows 3 pixels apart, padding 100 that must not count:
  //   (0, 1, -1)   (2, 3, -2)   100
  //   (4, 5, -3)   (6, 7, -4)   100
  //   (8, 9, -5)  (10, 11, -6)  100
  std::vector<Rgb> pixels(9, Rgb(100.0f));
  for (int i = 0; i < 6; ++i) pixels[(i / 2) * 3 + i % 2] = Rgb(2.0f * i, 2.0f * i + 1, -1.0f - i);
  const orx::OrientedImageView<Rgb> view{pixels.data(), 3, 2, 3, 6};  // shown 3 x 2

  // All six pixels: red (0+2+...+10)/6 = 5, green 6, blue -(1+...+6)/6 = -3.5.
  EXPECT_EQ(orx::averageRgb(view.region(3, 2, 0, 0, 3, 2)), Rgb(5.0f, 6.0f, -3.5f));
  // Turned 90 degrees, displayed (2, 1) is stored column 1, row 0.
  EXPECT_EQ(orx::averageRgb(view.region(3, 2, 2, 1, 1, 1)), Rgb(2.0f, 3.0f, -2.0f));
  // A 2 x 2 grid over the turned image takes its corners, stored (0, 2), (0, 0), (1, 2),
  // (1, 0): red (8 + 0 + 10 + 2) / 4 = 5, green 6, blue (-5 - 1 - 6 - 2) / 4 = -3.5.
  EXPECT_EQ(orx::averageRgb(view.region(2, 2, 0, 0, 2, 2)), Rgb(5.0f, 6.0f, -3.5f));
  // Nothing visited: 0.
  EXPECT_EQ(orx::averageRgb(view.region(3, 2, 0, 0, 0, 2)), Rgb(0.0f));
}

TEST(RegionAverage, UniformImageGivesItsValue) {
  const Rgb value(-3.25f, 0.5f, 7.0f);
  std::vector<Rgb> pixels(7 * 5, value);
  for (orx::ExifOrientation code : {1, 3, 5, 8}) {
    const orx::OrientedImageView<Rgb> view{pixels.data(), 7, 7, 5, code};
    EXPECT_EQ(orx::averageRgb(view.region(16, 9, 0, 0, 16, 9)), value) << "orientation " << code;
  }
}
