// The plot widget tests: the toolkit test's shown window with the drawing back end
// installed, and pixel checks of what the widgets drew.
#pragma once
#include <vector>

#include "tests/toolkit/DisplayFixture.h"

class PlotTest : public ToolkitTest {
public:
  void SetUp() override;
  void TearDown() override;

  // RGB bytes of the window's pixel (x, y), as drawn.
  struct Rgb {
    int r, g, b;
    bool dark() const { return r + g + b < 3 * 100; }
  };
  Rgb pixel(int x, int y);
  // The whole window as drawn, row-major RGB.
  std::vector<unsigned char> frame();
};
