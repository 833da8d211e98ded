#include "plot/plotPainters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "plot/TGraph.h"
#include "plot/TH1D.h"
#include "plot/TPad.h"

namespace {

// A back end that records what the painters ask for.
struct Recorder : TVirtualX {
  Recorder() : TVirtualX("recorder", "") {}
  void DrawFillArea(int n, const TPoint* p) override { fills.emplace_back(p, p + n); }
  void DrawPolyLine(int n, const TPoint* p) override { lines.emplace_back(p, p + n); }
  void DrawText(int, int, float, float, const char* text, int) override { texts.push_back(text); }
  void DrawPolyMarker(int n, const TPoint* p) override { markers.emplace_back(p, p + n); }
  void DrawLine(int x1, int, int x2, int) override {
    if (GetLineStyle() == 3 && x1 == x2) dottedColumns.push_back(x1);
  }
  std::vector<int> dottedColumns;
  std::vector<std::vector<TPoint>> markers;
  std::vector<std::vector<TPoint>> fills;
  std::vector<std::vector<TPoint>> lines;
  std::vector<std::string> texts;
};

struct Painting : ::testing::Test {
  void SetUp() override { gVirtualX = &recorder; }
  void TearDown() override { gVirtualX = nullptr; }
  Recorder recorder;
};

std::vector<std::pair<int, int>> pairs(const std::vector<TPoint>& points) {
  std::vector<std::pair<int, int>> out;
  for (const TPoint& p : points) out.emplace_back(p.fX, p.fY);
  return out;
}

bool contains(const std::vector<std::string>& texts, const std::vector<std::string>& wanted) {
  for (const std::string& w : wanted)
    if (std::find(texts.begin(), texts.end(), w) == texts.end()) return false;
  return true;
}

}  // namespace

TEST_F(Painting, HistogramContourThroughTheBinCentres) {
  TH1D h("", "", 4, 0.0, 4.0);
  const double contents[] = {1, 3, 2, 0};
  for (int i = 0; i < 4; ++i) h.SetBinContent(i + 1, contents[i]);
  TPad pad("p", "p", 0, 0, 1, 1);
  pad.SetMargin(0, 0, 0, 0);
  pad.SetPixelSize(101, 51);
  orx::paintHistogram(pad, h, "LF2");

  // Frame 0..4 x 0..3.15 (1.05 x the largest content) over columns 0..100 and rows 50..0:
  // column = x / 4 * 100, row = (3.15 - y) / 3.15 * 50, rounded. Centres 0.5, 1.5, 2.5, 3.5
  // give columns 13, 38, 63, 88; contents 1, 3, 2, 0 give rows 34, 2, 18, 50.
  ASSERT_FALSE(recorder.fills.empty());
  const std::vector<std::pair<int, int>> polygon = {{13, 50}, {13, 34}, {38, 2}, {63, 18},
                                                     {88, 50}, {88, 50}};
  EXPECT_EQ(pairs(recorder.fills.front()), polygon);
  // The line joins the four bin centres only.
  ASSERT_FALSE(recorder.lines.empty());
  const std::vector<std::pair<int, int>> centres(polygon.begin() + 1, polygon.end() - 1);
  EXPECT_EQ(pairs(recorder.lines.front()), centres);
  // Both axes labelled: x every 1, y every 0.5 (0.315 rounds up to 0.5).
  EXPECT_TRUE(contains(recorder.texts, {"0", "1", "2", "3", "4", "0.5", "2.5"}));
}

TEST_F(Painting, LogarithmicContourPutsEmptyBinsOnTheFrame) {
  TH1D h("", "", 2, 0.0, 2.0);
  h.SetBinContent(1, 100.0);
  TPad pad("p", "p", 0, 0, 1, 1);
  pad.SetMargin(0, 0, 0, 0);
  pad.SetLogy(1);
  pad.SetPixelSize(11, 11);
  std::vector<double> x, y;
  orx::paintHistogram(pad, h, "LF2");
  orx::histogramContour(pad, h, x, y);
  // Frame 50..200 in log10: the empty bin sits on the lower edge, the full one at log10 100.
  EXPECT_NEAR(pad.GetUymin(), std::log10(50.0), 1e-12);
  ASSERT_EQ(y.size(), 4u);
  EXPECT_NEAR(y[1], 2.0, 1e-12);
  EXPECT_EQ(y[2], pad.GetUymin());
}

TEST_F(Painting, NothingOnAnEmptyPad) {
  TH1D h("", "", 4, 0.0, 4.0);
  TPad pad("p", "p", 0, 0, 1, 1);
  pad.SetPixelSize(0, 40);
  orx::paintHistogram(pad, h, "LF2");
  EXPECT_TRUE(recorder.fills.empty());
  EXPECT_TRUE(recorder.texts.empty());
}

TEST_F(Painting, GraphWithAxesCurveAndMarkers) {
  const double x[] = {0.0, 1.0, 2.0}, y[] = {0.0, 10.0, 5.0};
  TGraph graph(3, x, y);
  TPad pad("p", "p", 0, 0, 1, 1);
  pad.SetPixelSize(200, 100);
  pad.SetGridx();
  orx::PaintStyle style;
  style.title = "Response";
  style.xTitle = "EV";
  orx::paintGraph(pad, graph, "ACP", style);
  // The frame is the points' range widened by 5 %: x -0.1..2.1, y -0.5..10.5.
  EXPECT_NEAR(pad.GetUxmin(), -0.1, 1e-12);
  EXPECT_NEAR(pad.GetUymax(), 10.5, 1e-12);
  // The smooth curve takes one sample per pixel column and passes through the points;
  // the markers sit on them.
  ASSERT_EQ(recorder.lines.size(), 1u);
  EXPECT_EQ(recorder.lines[0].size(), 200u);
  ASSERT_EQ(recorder.markers.size(), 1u);
  ASSERT_EQ(recorder.markers[0].size(), 3u);
  EXPECT_EQ(recorder.markers[0][1].fX, pad.XtoPixel(1.0));
  EXPECT_EQ(recorder.markers[0][1].fY, pad.YtoPixel(10.0));
  EXPECT_EQ(recorder.lines[0].front().fY, pad.YtoPixel(0.0));
  EXPECT_TRUE(contains(recorder.texts, {"Response", "EV", "0", "1", "2", "10"}));
  // Dotted grid lines at the x axis' primary ticks 0, 0.5, 1, 1.5, 2 (0.22 rounds up to 0.5).
  std::vector<int> columns;
  for (double x : {0.0, 0.5, 1.0, 1.5, 2.0}) columns.push_back(pad.XtoPixel(x));
  EXPECT_EQ(recorder.dottedColumns, columns);
}
