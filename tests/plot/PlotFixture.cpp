/*
 * Installs the plotting back end after the toolkit fixture's set-up and removes it after its
 * tear-down. Reads the shown window back as RGB bytes.
 */
#include "tests/plot/PlotFixture.h"

#include <FL/Fl.H>

#include "plot/plotting.h"

void PlotTest::SetUp() {
  ToolkitTest::SetUp();
  orx::initPlotting();
}

void PlotTest::TearDown() {
  ToolkitTest::TearDown();
  orx::shutdownPlotting();
}

PlotTest::Rgb PlotTest::pixel(int x, int y) {
  const std::vector<unsigned char> p = xvfb::readPixels(window.get(), x, y, 1, 1);
  return {p[0], p[1], p[2]};
}

std::vector<unsigned char> PlotTest::frame() {
  return xvfb::readPixels(window.get(), 0, 0, window->w(), window->h());
}
