#include "plot/Orx_Histogram_Display.h"

#include <gtest/gtest.h>

#include <cmath>

#include "plot/Orx_Histogram.h"
#include "tests/plot/PlotFixture.h"

namespace {

bool isRed(const PlotTest::Rgb& p) { return p.r > 200 && p.g < 60 && p.b < 60; }

// The EV histogram cell of an EV value (cells of 1/128 EV centred on multiples of it).
int cellOf(double ev) { return 2048 + int(std::lround(ev * 128)); }

// A 200 x 100 display at (50, 50) of the window, a flat white box: X0 = 50, Y0 = 50,
// W = 200, H = 100, bottom row R = 149.
struct Display : PlotTest {
  void build() {
    display = new Orx_Histogram_Display(50, 50, 200, 100);
    display->box(FL_FLAT_BOX);  // no insets
    display->color(FL_WHITE);
    display->barColor = FL_RED;
    display->source = &source;
    display->evMin = 0.0;
    display->evMax = 8.0;
    window->color(FL_WHITE);
  }
  Orx_Histogram source = Orx_Histogram::evHistogram();
  Orx_Histogram_Display* display = nullptr;
};

}  // namespace

TEST_F(Display, NothingWithoutASource) {
  build();
  display->source = nullptr;
  display->box(FL_FLAT_BOX);
  display->color(FL_BLUE);
  display->setRange(-4.0, 4.0);
  EXPECT_EQ(display->evMin, 0.0);
  EXPECT_EQ(display->evMax, 8.0);
  show();
  const Rgb p = pixel(150, 100);
  EXPECT_EQ(p.b, 255);
  EXPECT_EQ(p.r, 255);  // the window's white, not the widget's blue box
}

TEST_F(Display, EvBarsAndBandsLandOnTheirColumns) {
  build();
  source.SetBinContent(cellOf(5.5), 100.0);
  display->band1 = true;
  display->band1Low = 2.0;
  display->band1High = 4.0;
  show();
  // Band 1: (2 - 0) / 8 * 200 = 50 to 50 + (4 - 2) / 8 * 200 = 100, columns 50..99 past X0.
  const Rgb band = pixel(50 + 50, 60);
  EXPECT_NEAR(band.r, 0.67 * 255, 1);  // 0.67 white + 0.33 black
  EXPECT_EQ(pixel(50 + 99, 60).r, band.r);
  EXPECT_EQ(pixel(50 + 49, 60).r, 255);
  EXPECT_EQ(pixel(50 + 100, 60).r, 255);

  // EV 5.5 lies in column 5.5 / 0.04 = 137.5: the tallest bar (sqrt 100 = m = 10) reaches
  // row Y0; an empty column draws only its bottom pixel R.
  const bool tall = isRed(pixel(50 + 137, 50)) || isRed(pixel(50 + 138, 50));
  EXPECT_TRUE(tall);
  EXPECT_FALSE(isRed(pixel(50 + 20, 148)));
  EXPECT_TRUE(isRed(pixel(50 + 20, 149)));

  // Band 2 lifts the bars by 4 pixels and takes rows R - 2 and R - 1.
  display->band2 = true;
  display->band2Low = 0.0;
  display->band2High = 1.0;
  display->redraw();
  EXPECT_TRUE(isRed(pixel(50 + 20, 145)));
  EXPECT_FALSE(isRed(pixel(50 + 20, 149)));
  EXPECT_EQ(pixel(50 + 10, 147).r, band.r);  // strip: 0..1 EV is columns 0..24
  EXPECT_EQ(pixel(50 + 10, 148).r, band.r);
  EXPECT_EQ(pixel(50 + 10, 149).r, 255);
  EXPECT_EQ(pixel(50 + 30, 148).r, 255);
}

TEST_F(Display, BarsStopBelowTheSourcesUpperLimit) {
  build();
  display->evMin = 10.0;
  display->evMax = 20.0;  // beyond the axis' 15.996
  source.SetBinContent(cellOf(12.0), 25.0);
  show();
  // 0.05 EV per column: the walk ends at 15.996 - 0.1 - 0.05, about column 116.
  EXPECT_TRUE(isRed(pixel(50 + 100, 149)));
  EXPECT_FALSE(isRed(pixel(50 + 125, 149)));
}

TEST_F(Display, LinearAxisFromAnUnderflowBelowZero) {
  build();
  display->axisMode = 0;
  display->evMin = 0.0;
  display->evMax = 8.0;
  display->resize(50, 50, 10, 100);  // 25.5 per column: bin 0's centre 1 - 12.75 < 0
  source.SetBinContent(cellOf(7.0), 100.0);
  show();
  // Column k - 1 sums the cells from bin k - 1's centre to bin k + 1's: the centres of bins
  // 5 and 6 are 1 + 4.5 x 25.5 = 115.75 and 141.25 (EV 6.86 and 7.14), so EV 7 (128) falls
  // to column 5 alone, at full height. The empty first column draws nothing.
  EXPECT_TRUE(isRed(pixel(50 + 5, 50)));
  EXPECT_FALSE(isRed(pixel(50 + 4, 50)));
  EXPECT_FALSE(isRed(pixel(50 + 0, 149)));
}

TEST_F(Display, PlottingModeNormalisesItsCopy) {
  build();
  display->plottingMode = 1;
  display->setMargins(5, 5, 20, 30);
  display->setRange(-4.0, 4.0);
  ASSERT_NE(display->plotCopy(), nullptr);
  EXPECT_EQ(display->plotCopy()->GetNbinsX(), 100);  // width / 2
  EXPECT_EQ(display->plotCopy()->GetMaximum(), 0.0);  // all empty: no division by zero
  for (int i = 0; i < display->plotCopy()->GetNcells(); ++i)
    EXPECT_FALSE(std::isnan(display->plotCopy()->GetBinContent(i)));

  source.SetBinContent(cellOf(1.0), 40.0);
  source.SetBinContent(cellOf(-1.0), 10.0);
  source.SetBinContent(cellOf(9.0), 80.0);  // outside the range: the copy's overflow
  display->setRange(-4.0, 4.0);
  const TH1D& copy = *display->plotCopy();
  EXPECT_EQ(copy.GetMaximum(), 1.0);
  EXPECT_EQ(copy.GetBinContent(copy.FindBin(-1.0)), 0.25);
  EXPECT_EQ(copy.GetBinContent(101), 2.0);
  show();
  // The filled contour shows in the plot area, the axis labels below it.
  bool filled = false, labels = false;
  for (int x = 80; x < 245; ++x) filled = filled || pixel(x, 130).r < 250;
  for (int y = 131; y < 150; ++y)
    for (int x = 80; x < 245; x += 2) labels = labels || pixel(x, y).dark();
  EXPECT_TRUE(filled);
  EXPECT_TRUE(labels);
}
