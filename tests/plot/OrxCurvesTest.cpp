#include "plot/OrxCurves.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>

#include <atomic>
#include <cmath>
#include <thread>

#include "plot/Orx_Histogram.h"
#include "plot/Orx_Histogram_Display.h"
#include "plot/TH1D.h"
#include "tests/plot/PlotFixture.h"
#include "toolkit/changeMark.h"

namespace {

// A control point as the editor makes them: open square, size 0.8.
TMarker point(double x, double y) {
  TMarker m(x, y, 25);
  m.SetMarkerSize(0.8f);
  return m;
}

// A 201 x 101 editor at (50, 50) without margins over the range 0..1 x 0..1: x = column / 200
// and y = 1 - row / 100 exactly, so window point (50 + 200 x, 150 - 100 y) is (x, y).
struct Curves : PlotTest {
  void build(int preset = 2) {
    curves = new OrxCurves(50, 50, 201, 101);
    curves->setPreset(preset);
    curves->signal_edited.connect([this](Fl_Widget*) { ++edits; });
    curves->signal_hover.connect([this] { ++hovers; });
    show();
  }
  static int wx(double x) { return 50 + int(std::lround(200 * x)); }
  static int wy(double y) { return 150 - int(std::lround(100 * y)); }
  void pushAt(double x, double y) { push(wx(x), wy(y)); }
  // The first move into a widget reaches it as its enter event; the display sends a stream
  // of moves, so the second one is the move the editor sees.
  void moveTo(int x, int y) {
    xvfb::mouseMove(window.get(), x, y);
    xvfb::mouseMove(window.get(), x, y);
  }
  // Points as (x, y) pairs, without a middle point dragged out.
  std::vector<std::pair<double, double>> shown() const {
    std::vector<std::pair<double, double>> out;
    for (const TMarker& m : curves->points(false)) out.emplace_back(m.GetX(), m.GetY());
    return out;
  }
  using Points = std::vector<std::pair<double, double>>;

  OrxCurves* curves = nullptr;
  int edits = 0;
  int hovers = 0;
};

}  // namespace

TEST_F(Curves, PushInsertsOrMovesAPointAndReleaseClearsThePreset) {
  build(2);
  EXPECT_EQ(curves->preset(), 2);
  pushAt(0.5, 0.7);
  EXPECT_EQ(shown(), (Points{{0, 0}, {0.5, 0.7}, {1, 1}}));
  EXPECT_EQ(curves->selectedPoint(), 1);
  EXPECT_EQ(edits, 1);
  EXPECT_EQ(curves->preset(), 2);
  release(wx(0.5), wy(0.7));
  EXPECT_EQ(curves->preset(), 0);
  EXPECT_EQ(edits, 1);
  EXPECT_TRUE(orx::hasChangeMark(curves));

  // Moving away unmarks the point; a push at its exact x then moves it instead of inserting.
  moveTo(wx(0.8), wy(0.2));
  EXPECT_EQ(curves->selectedPoint(), -1);
  pushAt(0.5, 0.4);
  release(wx(0.5), wy(0.4));
  EXPECT_EQ(shown(), (Points{{0, 0}, {0.5, 0.4}, {1, 1}}));
  EXPECT_EQ(edits, 2);

  // A push at (or left of) the first point's x changes nothing and emits nothing, but the
  // release still clears a preset.
  curves->setPreset(3);
  moveTo(wx(0.8), wy(0.9));
  ASSERT_EQ(curves->selectedPoint(), -1);
  push(wx(0.0), wy(0.5));
  release(wx(0.0), wy(0.5));
  EXPECT_EQ(edits, 2);
  EXPECT_EQ(shown().size(), 3u);
  EXPECT_EQ(curves->preset(), 0);
}

TEST_F(Curves, DraggedMiddlePointStaysStrictlyBetweenItsNeighbours) {
  build(2);
  pushAt(0.5, 0.5);
  struct Step {
    int column, row;
    double x, y;
  };
  // Columns 0 and 200 are the neighbours' x: never reached. Rows beyond the plot area
  // (inside its slack) clamp to the pad's y range.
  const Step steps[] = {{50 + 199, 150 - 50, 0.995, 0.5}, {200 + 50, 150 - 50, 0.995, 0.5},
                        {1 + 50, 150 - 20, 0.005, 0.2},   {0 + 50, 150 - 20, 0.005, 0.2},
                        {100 + 50, 47, 0.5, 1.0},         {100 + 50, 153, 0.5, 0.0}};
  int expectedEdits = 1;
  for (const Step& s : steps) {
    drag(s.column, s.row);
    ++expectedEdits;
    const std::vector<TMarker> p = curves->points(false);
    ASSERT_EQ(p.size(), 3u) << s.column;
    EXPECT_DOUBLE_EQ(p[1].GetX(), s.x) << s.column;
    EXPECT_DOUBLE_EQ(p[1].GetY(), s.y) << s.column;
  }
  EXPECT_EQ(edits, expectedEdits);
}

TEST_F(Curves, EndPointsMoveOnlyVerticallyWithFixedEnds) {
  build(2);
  moveTo(wx(0.0) + 3, wy(0.5));
  ASSERT_EQ(curves->selectedPoint(), 0);
  pushAt(0.1, 0.5);  // a push on a hovered fixed end point moves nothing but counts
  EXPECT_EQ(shown().front(), std::make_pair(0.0, 0.0));
  EXPECT_EQ(edits, 1);
  drag(wx(0.1), wy(0.8));
  EXPECT_EQ(shown().front(), std::make_pair(0.0, 0.8));

  // Without fixed ends the first point moves between the lower limit and its neighbour.
  curves->fixedEnds = false;
  drag(wx(0.1), wy(0.6));
  EXPECT_EQ(shown().front(), std::make_pair(0.1, 0.6));
  release(wx(0.1), wy(0.6));
  EXPECT_EQ(edits, 3);

  // The last point pulled in: a push right of it inserts nothing but still counts.
  moveTo(wx(1.0) - 2, wy(0.5));
  ASSERT_EQ(curves->selectedPoint(), 1);
  drag(wx(0.8), wy(0.9));
  release(wx(0.8), wy(0.9));
  moveTo(wx(0.5), 150 + 20);
  moveTo(wx(0.5), wy(0.5));
  ASSERT_EQ(curves->selectedPoint(), -1);
  pushAt(0.9, 0.5);
  EXPECT_EQ(shown(), (Points{{0.1, 0.6}, {0.8, 0.9}}));
  EXPECT_EQ(edits, 5);
}

TEST_F(Curves, DraggingAMiddlePointOutDeletesIt) {
  build(2);
  struct Case {
    const char* name;
    int column, row;  // window position of the release
    bool deleted;
  };
  // Plot area columns 50..250, rows 50..150; 3 pixels of slack left and above, 4 right
  // and below.
  const Case cases[] = {{"left slack", 47, 100, false},   {"left", 46, 100, true},
                        {"below slack", 150, 154, false}, {"below", 150, 155, true},
                        {"right slack", 254, 100, false}, {"above", 150, 46, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    curves->setPreset(2);
    edits = 0;
    pushAt(0.5, 0.5);
    drag(c.column, c.row);
    // While out, the point is missing from the points and the curve, not yet deleted.
    EXPECT_EQ(shown().size(), c.deleted ? 2u : 3u);
    release(c.column, c.row);
    EXPECT_EQ(curves->points(false).size(), c.deleted ? 2u : 3u);
    EXPECT_EQ(edits, c.deleted ? 3 : 2);
    moveTo(wx(0.5), 150 + 30);  // unmark whatever is hovered
    moveTo(300, 250);
  }
  // An end point dragged out is not deleted.
  curves->setPreset(2);
  moveTo(wx(1.0), wy(0.5));
  ASSERT_EQ(curves->selectedPoint(), 1);
  push(wx(1.0), wy(0.5));
  drag(wx(1.0), 170);
  release(wx(1.0), 170);
  EXPECT_EQ(shown().size(), 2u);
}

TEST_F(Curves, HoverMarksAPointWithinNinePixelsHorizontally) {
  build(2);
  curves->setPoints({point(0, 0), point(0.5, 0.5), point(1, 1)}, false);
  struct Case {
    int column;  // relative to the middle point's column 100
    int row;
    int selected;
    int hovers;  // total so far
  };
  const Case cases[] = {{9, 0, 1, 1},    {10, 90, -1, 2}, {-9, 85, 1, 3},
                        {-10, 0, -1, 4}, {0, 88, 1, 5},   {5, -8, 1, 5}};
  for (const Case& c : cases) {
    moveTo(wx(0.5) + c.column, 60 + c.row);
    EXPECT_EQ(curves->selectedPoint(), c.selected) << c.column;
    EXPECT_EQ(hovers, c.hovers) << c.column;
    if (c.selected >= 0) {
      EXPECT_EQ(curves->points(false)[c.selected].GetMarkerStyle(), 21);
    }
  }
  // Leaving the widget unmarks it.
  moveTo(350, 250);
  EXPECT_EQ(curves->selectedPoint(), -1);
  EXPECT_EQ(curves->points(false)[1].GetMarkerStyle(), 25);
}

TEST_F(Curves, PresetsTable) {
  build(1);
  struct Case {
    int type;
    Points points;
    int kind;
  };
  const std::vector<Case> cases = {
      {0, {{0, 1}, {1, 1}}, 1},
      {1, {{0, 1}, {1, 1}}, 1},
      {20, {{0, 1}, {1, 1}}, 1},
      {-1, {{0, 1}, {1, 1}}, 1},
      {2, {{0, 0}, {1, 1}}, 1},
      {3, {{0, 0}, {0.5, 1}, {1, 0}}, 0},
      {6, {{0, 0}, {0.2, 1}, {1, 0}}, 0},
      {9, {{0, 0}, {0.05, 1}, {1, 0}}, 0},
      {12, {{0, 0}, {0.01, 1}, {1, 0}}, 0},
      {7, {{0, 0}, {1, 1}}, 0},
      {14, {{0, 1}, {1, 0}}, 0},
  };
  for (const Case& c : cases) {
    curves->setPreset(c.type);
    EXPECT_EQ(curves->preset(), c.type);
    EXPECT_EQ(shown(), c.points) << c.type;
    EXPECT_EQ(curves->splineKind(), c.kind) << c.type;
    EXPECT_EQ(curves->selectedPoint(), -1);
    for (const TMarker& m : curves->points(false)) {
      EXPECT_EQ(m.GetMarkerStyle(), 25);
      EXPECT_FLOAT_EQ(m.GetMarkerSize(), 0.8f);
    }
  }
}

TEST_F(Curves, StoredPointsRoundTripInTheUserRange) {
  build(1);
  curves->setUserRange(0.0, -8.0, 1.0, 0.0);
  curves->setPreset(2);
  EXPECT_EQ(shown(), (Points{{0, -8}, {1, 0}}));
  orx::json::Object saved;
  curves->savePoints(saved, "Curve");
  EXPECT_EQ(orx::json::write(orx::json::Value(saved)), "{\"Curve\":[0.0,0.0,1.0,1.0]}");

  curves->setPreset(1);
  EXPECT_TRUE(curves->loadPoints(saved, "Curve"));
  EXPECT_EQ(shown(), (Points{{0, -8}, {1, 0}}));
  EXPECT_EQ(curves->preset(), 0);
  EXPECT_DOUBLE_EQ(curves->GetY1(), -8.0);
}

TEST_F(Curves, LoadPointsTakesOnlyWellFormedArrays) {
  build(2);
  pushAt(0.5, 0.25);
  release(wx(0.5), wy(0.25));
  const Points before = shown();
  orx::json::Value parsed;
  ASSERT_TRUE(orx::json::read(R"({
      "absent": 1,
      "odd": [0.0, 0.0, 1.0],
      "short": [0.0, 0.0],
      "text": [0.0, "0", 1.0, 1.0],
      "null": [0.0, null, 1.0, 1.0],
      "backwards": [0.0, 0.0, 0.6, 1.0, 0.4, 0.5],
      "repeated x": [0.0, 0.0, 0.5, 1.0, 0.5, 0.5],
      "not an array": {"x": 0.0},
      "integers": [0, 1, 1, 0]
  })",
                              parsed));
  const orx::json::Object& object = parsed.getObj();
  for (const char* key : {"missing", "absent", "odd", "short", "text", "null", "backwards",
                          "repeated x", "not an array"}) {
    EXPECT_FALSE(curves->loadPoints(object, key)) << key;
    EXPECT_EQ(shown(), before) << key;
  }
  EXPECT_TRUE(curves->loadPoints(object, "integers"));
  EXPECT_EQ(shown(), (Points{{0, 1}, {1, 0}}));
}

// Stored points lie in the user range: values beyond it are clamped to its edges, and a list
// longer than any editor holds is refused (loading 100,000 points took most of a minute).
TEST_F(Curves, LoadPointsClampsToWhatTheEditorShowsAndRefusesOverlongLists) {
  build(2);
  curves->setUserRange(0.0, -8.0, 1.0, 0.0);
  orx::json::Object object;
  orx::json::Array& huge = orx::addArray(object, "huge");
  for (double v : {0.0, -1e300, 1.0, 1e300}) huge.emplace_back(v);
  ASSERT_TRUE(curves->loadPoints(object, "huge"));
  // The pad shows 0..1 on both axes: the low point stops at the user range's floor (-8), the
  // high one at the pad's top edge (1), above the user range's top (0).
  EXPECT_EQ(shown(), (Points{{0, -8}, {1, 1}}));
  orx::json::Array& crossing = orx::addArray(object, "crossing");
  for (double v : {-5.0, 0.5, -3.0, 0.5}) crossing.emplace_back(v);  // both x clamp to 0
  EXPECT_FALSE(curves->loadPoints(object, "crossing"));
  for (std::size_t n : {OrxCurves::maxStoredPoints, OrxCurves::maxStoredPoints + 1}) {
    orx::json::Array& many = orx::addArray(object, "many" + std::to_string(n));
    for (std::size_t i = 0; i < n; ++i) {
      many.emplace_back(double(i) / double(n));
      many.emplace_back(0.5);
    }
    EXPECT_EQ(curves->loadPoints(object, "many" + std::to_string(n)),
              n == OrxCurves::maxStoredPoints) << n;
  }
}

TEST_F(Curves, SavingDuringADragOutLeavesThePointOut) {
  build(2);
  pushAt(0.5, 0.5);
  drag(150, 170);
  orx::json::Object saved;
  curves->savePoints(saved, "Curve");
  EXPECT_EQ(orx::findMember(saved, "Curve").getArray().size(), 4u);
  drag(150, 100);  // back inside: restored
  EXPECT_EQ(curves->points(true).size(), 3u);
}

TEST_F(Curves, SplineKindsEvaluate) {
  build(2);
  // Cubic: flat beyond the x range, inside the y range.
  EXPECT_DOUBLE_EQ(curves->eval(0.25), 0.25);
  EXPECT_DOUBLE_EQ(curves->eval(2.0), 1.0);
  EXPECT_DOUBLE_EQ(curves->eval(-1.0), 0.0);
  curves->setPoints({point(0, 0), point(0.5, 1), point(1, 1)}, false);
  for (double x = 0.0; x <= 1.0; x += 0.01) EXPECT_LE(curves->eval(x), 1.0);
  // Straight segments extend their end segments.
  curves->setPreset(3);
  EXPECT_DOUBLE_EQ(curves->eval(1.25), -0.5);
  EXPECT_DOUBLE_EQ(curves->eval(0.25), 0.5);
  // Quadratic and quintic through two points are the straight line.
  curves->setPreset(2);
  for (int kind : {2, 3}) {
    curves->setSplineKind(kind);
    EXPECT_NEAR(curves->eval(0.3), 0.3, 1e-12) << kind;
    EXPECT_NEAR(curves->eval(1.5), 1.5, 1e-12) << kind;
  }
  // Sampling: bins at their centres, the outer cells repeat the end bins.
  curves->setSplineKind(0);
  TH1D h("", "", 4, 0.0, 1.0);
  curves->fillHistogram(h);
  const double expected[] = {0.125, 0.125, 0.375, 0.625, 0.875, 0.875};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(h.GetBinContent(i), expected[i]) << i;
}

TEST_F(Curves, SamplingOnAWorkerWhileTheGuiThreadRebuilds) {
  build(2);
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::thread worker([&] {
    TH1D h("", "", 16, 0.0, 1.0);
    for (int k = 0; k < 50; ++k) {
      curves->fillHistogram(h);
      const double v = h.GetBinContent(8);
      if (!(v > 0.0 && v < 1.0)) ++wrong;
    }
    done = true;
  });
  const auto end = xvfb::deadline(xvfb::patience);
  for (int k = 0; !done && std::chrono::steady_clock::now() < end; ++k) {
    curves->setSplineKind(k % 4);
    Fl::wait(0.001);
  }
  worker.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(PlotTest, CurveOverAPlottingHistogramShowsCurveMarkersAndLabels) {
  window->color(FL_WHITE);
  Orx_Histogram source = Orx_Histogram::evHistogram();
  for (int i = 0; i < source.GetNcells(); ++i) {
    const double ev = source.GetBinCenter(i);
    source.SetBinContent(i, 1000.0 * std::exp(-ev * ev / 8.0));
  }
  auto* histogram = new Orx_Histogram_Display(20, 20, 360, 260);
  histogram->box(FL_FLAT_BOX);
  histogram->color(FL_WHITE);
  histogram->plottingMode = 1;
  histogram->setMargins(10, 40, 30, 40);
  histogram->source = &source;
  histogram->setRange(-8.0, 8.0);
  auto* curves = new OrxCurves(20, 20, 360, 260);
  curves->box(FL_NO_BOX);
  curves->setMargins(10, 40, 30, 40);
  curves->showAxis = true;
  curves->setUserRange(0.0, 0.0, 1.0, 1.0);
  curves->setPreset(2);
  curves->setPoints({point(0, 0), point(0.3, 0.6), point(1, 1)}, false);
  show();

  // Plot area: columns 60..339 (280 wide), rows 30..249 (220 high); x = (col - 60) / 279.
  auto column = [](double x) { return 60 + int(std::lround(279 * x)); };
  auto row = [](double y) { return 30 + int(std::lround(219 * (1 - y))); };
  // The curve passes through the middle point: dark pixels on its column near its row.
  bool curve = false;
  for (int dy = -2; dy <= 2; ++dy) curve = curve || pixel(column(0.3), row(0.6) + dy).dark();
  EXPECT_TRUE(curve);
  // The middle point's marker: an open square of half-width 3 around it.
  EXPECT_TRUE(pixel(column(0.3) - 3, row(0.6) - 1).dark() ||
              pixel(column(0.3) - 3, row(0.6) + 1).dark());
  EXPECT_TRUE(pixel(column(0.3) + 3, row(0.6) + 2).dark() ||
              pixel(column(0.3) + 3, row(0.6) - 2).dark());
  // The value axis' labels stand right of the plot area; the histogram's below it.
  int rightInk = 0, bottomInk = 0;
  for (int y = 25; y < 255; ++y)
    for (int x = 345; x < 378; ++x) rightInk += pixel(x, y).dark();
  for (int y = 252; y < 278; ++y)
    for (int x = 60; x < 340; x += 2) bottomInk += pixel(x, y).dark();
  EXPECT_GT(rightInk, 20);
  EXPECT_GT(bottomInk, 20);
  // The filled histogram shows grey under its peak at EV 0 (the middle column).
  const Rgb fill = pixel(200, 240);
  EXPECT_LT(fill.r, 250);
  EXPECT_GT(fill.r, 150);
}

TEST_F(Curves, RangesRemapThePointsAndMoveTheAxis) {
  build(2);
  // setYRange maps the pad's 0..1 onto -1..2: y' = 3 y - 1; the axis stands just right of
  // the range and spans it.
  curves->setYRange(-1.0, 2.0);
  EXPECT_EQ(shown(), (Points{{0, -1}, {1, 2}}));
  EXPECT_DOUBLE_EQ(curves->GetY1(), -1.0);
  EXPECT_DOUBLE_EQ(curves->GetY2(), 2.0);
  EXPECT_DOUBLE_EQ(curves->axis().GetX1(), 1.0001);
  EXPECT_DOUBLE_EQ(curves->axis().GetWmin(), -1.0);
  EXPECT_DOUBLE_EQ(curves->axis().GetWmax(), 2.0);
  // setXRange likewise on x; the user range stays, so a preset comes back to 0..1.
  curves->setXRange(0.0, 4.0);
  EXPECT_EQ(shown(), (Points{{0, -1}, {4, 2}}));
  curves->setPreset(2);
  EXPECT_EQ(shown(), (Points{{0, 0}, {1, 1}}));
  // setUserRange carries the points along and shows at least their ends.
  curves->setUserRange(10.0, 0.0, 20.0, 100.0);
  EXPECT_EQ(shown(), (Points{{10, 0}, {20, 100}}));
  EXPECT_DOUBLE_EQ(curves->GetX1(), 10.0);
  EXPECT_DOUBLE_EQ(curves->GetY2(), 100.0);
  EXPECT_DOUBLE_EQ(curves->axis().GetX1(), 20.0);
}
