#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "plot/TSpline1.h"
#include "plot/TSpline2.h"
#include "plot/TSpline3.h"
#include "plot/TSpline5.h"

namespace {

enum Kind { linear = 0, cubic = 1, quadratic = 2, quintic = 3 };

// The curve editor's spline kinds, built from the same knots.
std::unique_ptr<TSpline> makeSpline(Kind kind, const std::vector<double>& x,
                                    const std::vector<double>& y) {
  const int n = int(x.size());
  switch (kind) {
    case linear: return std::make_unique<TSpline1>("Spline", x.data(), y.data(), n);
    case quadratic: return std::make_unique<TMVA::TSpline2>("Spline", TGraph(n, x.data(), y.data()));
    case quintic: return std::make_unique<TSpline5>("Spline", x.data(), y.data(), n);
    default: return std::make_unique<TSpline3>("Spline", x.data(), y.data(), n);
  }
}

const char* kindName(Kind kind) {
  const char* names[] = {"linear", "cubic", "quadratic", "quintic"};
  return names[kind];
}

// Recovers the polynomial of `degree` that the spline is on [a, b] from degree + 1 samples
// (a small Vandermonde solve in u = (x - a) / (b - a)), and checks two further samples lie on
// it. Returns the derivatives 0..degree in x at a and at b.
struct PieceDerivatives {
  std::vector<double> atStart, atEnd;
};

PieceDerivatives fitPiece(const TSpline& s, double a, double b, int degree) {
  const int n = degree + 1;
  std::vector<std::vector<double>> m(n, std::vector<double>(n + 1));
  for (int i = 0; i < n; ++i) {
    const double u = double(i) / degree;
    for (int j = 0; j < n; ++j) m[i][j] = std::pow(u, j);
    m[i][n] = s.Eval(a + u * (b - a));
  }
  for (int k = 0; k < n; ++k) {
    for (int i = k + 1; i < n; ++i) {
      const double f = m[i][k] / m[k][k];
      for (int j = k; j <= n; ++j) m[i][j] -= f * m[k][j];
    }
  }
  std::vector<double> c(n);
  for (int i = n - 1; i >= 0; --i) {
    double v = m[i][n];
    for (int j = i + 1; j < n; ++j) v -= m[i][j] * c[j];
    c[i] = v / m[i][i];
  }
  auto poly = [&](double u, int order) {
    double v = 0;
    for (int j = order; j < n; ++j) {
      double f = 1;
      for (int i = 0; i < order; ++i) f *= j - i;
      v += c[j] * f * std::pow(u, j - order);
    }
    return v / std::pow(b - a, order);
  };
  for (double u : {0.37, 0.81})
    EXPECT_NEAR(poly(u, 0), s.Eval(a + u * (b - a)), 1e-9) << "not of degree " << degree;
  PieceDerivatives d;
  for (int order = 0; order <= degree; ++order) {
    d.atStart.push_back(poly(0.0, order));
    d.atEnd.push_back(poly(1.0, order));
  }
  return d;
}

const std::vector<double> irregularX = {-1.0, -0.25, 0.5, 0.75, 2.0, 3.5};
const std::vector<double> irregularY = {0.3, -0.6, 1.2, 0.9, -0.4, 0.8};

}  // namespace

TEST(TSpline, EveryKindPassesThroughItsKnotsAndIsContinuous) {
  for (Kind kind : {linear, cubic, quadratic, quintic}) {
    const auto s = makeSpline(kind, irregularX, irregularY);
    ASSERT_EQ(s->GetNp(), 6);
    EXPECT_STREQ(s->GetTitle(), "Spline");
    for (std::size_t i = 0; i < irregularX.size(); ++i) {
      const double x = irregularX[i];
      EXPECT_NEAR(s->Eval(x), irregularY[i], 1e-12) << kindName(kind) << " knot " << i;
      EXPECT_NEAR(s->Eval(x - 1e-9), irregularY[i], 1e-7) << kindName(kind) << " left of " << i;
      EXPECT_NEAR(s->Eval(x + 1e-9), irregularY[i], 1e-7) << kindName(kind) << " right of " << i;
    }
  }
}

// Every kind reproduces the polynomials its end conditions allow: all of them a straight
// line, the quadratic kind any parabola (also beyond the ends).
TEST(TSpline, ReproducesPolynomials) {
  struct Case {
    Kind kind;
    std::function<double(double)> f;
    const char* label;
  };
  const Case cases[] = {
      {linear, [](double x) { return 2.0 - 0.5 * x; }, "line"},
      {cubic, [](double x) { return 2.0 - 0.5 * x; }, "line"},
      {quadratic, [](double x) { return 2.0 - 0.5 * x; }, "line"},
      {quintic, [](double x) { return 2.0 - 0.5 * x; }, "line"},
      {quadratic, [](double x) { return 1.0 - x + 0.75 * x * x; }, "parabola"},
  };
  for (const Case& c : cases) {
    std::vector<double> y;
    for (double x : irregularX) y.push_back(c.f(x));
    const auto s = makeSpline(c.kind, irregularX, y);
    for (double x = -1.0; x <= 3.5; x += 0.0625)
      EXPECT_NEAR(s->Eval(x), c.f(x), 1e-9) << kindName(c.kind) << " " << c.label << " at " << x;
    if (c.kind != cubic) {  // the cubic kind is evaluated inside its x range
      EXPECT_NEAR(s->Eval(-3.0), c.f(-3.0), 1e-9) << kindName(c.kind) << " " << c.label;
      EXPECT_NEAR(s->Eval(6.0), c.f(6.0), 1e-9) << kindName(c.kind) << " " << c.label;
    }
  }
}

// (0, 0), (1, 1), (2, 0): the natural cubic has M0 = M2 = 0 and M0 + 4 M1 + M2 = 6 (0 - 2 + 0),
// so M1 = -3 and S(x) = -x^3 / 2 + 3x / 2 on [0, 1]: S(0.5) = 0.6875, S'(0) = 1.5 = -S'(2).
TEST(TSpline3, NaturalCubicByHand) {
  const double x[] = {0, 1, 2}, y[] = {0, 1, 0};
  TSpline3 s("Spline", x, y, 3);
  EXPECT_NEAR(s.Eval(0.5), 0.6875, 1e-12);
  EXPECT_NEAR(s.Eval(1.5), 0.6875, 1e-12);
  // Beyond the knots the natural spline is straight; beyond the x range it is flat.
  s.SetXRange(-1.0, 3.0);
  EXPECT_NEAR(s.Eval(-1.0), -1.5, 1e-12);
  EXPECT_NEAR(s.Eval(-5.0), -1.5, 1e-12);
  EXPECT_NEAR(s.Eval(3.0), -1.5, 1e-12);
  EXPECT_NEAR(s.Eval(30.0), -1.5, 1e-12);
  // The y limits cut the peak and lift the extension.
  s.SetYLimits(-1.0, 0.9);
  EXPECT_EQ(s.Eval(1.0), 0.9);
  EXPECT_EQ(s.Eval(-1.0), -1.0);
  EXPECT_NEAR(s.Eval(0.25), 0.25 * 1.5 - 0.5 * 0.015625, 1e-12);
}

TEST(TSpline3, FlatOutsideTheDefaultRange) {
  TSpline3 s("Spline", irregularX.data(), irregularY.data(), 6);
  EXPECT_EQ(s.GetXmin(), -1.0);
  EXPECT_EQ(s.GetXmax(), 3.5);
  EXPECT_EQ(s.Eval(-7.0), s.Eval(-1.0));
  EXPECT_EQ(s.Eval(9.0), s.Eval(3.5));
}

// Degree, smoothness and end conditions, read off the curve itself: piecewise degree 3 (5),
// derivatives 0..2 (0..4) continuous at the inner knots, f'' = 0 (and f'''' = 0) at the ends.
TEST(TSpline, CubicAndQuinticSmoothnessAndEndConditions) {
  struct Case {
    Kind kind;
    int degree;
    std::vector<int> zeroAtEnds;
  };
  const Case cases[] = {{cubic, 3, {2}}, {quintic, 5, {2, 4}}};
  for (const Case& c : cases) {
    const auto s = makeSpline(c.kind, irregularX, irregularY);
    std::vector<PieceDerivatives> pieces;
    for (std::size_t k = 0; k + 1 < irregularX.size(); ++k)
      pieces.push_back(fitPiece(*s, irregularX[k], irregularX[k + 1], c.degree));
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
      for (int order = 0; order < c.degree; ++order) {
        const double left = pieces[k].atEnd[order], right = pieces[k + 1].atStart[order];
        EXPECT_NEAR(left, right, 1e-6 * (1.0 + std::abs(left)))
            << kindName(c.kind) << " knot " << k + 1 << " derivative " << order;
      }
    }
    for (int order : c.zeroAtEnds) {
      EXPECT_NEAR(pieces.front().atStart[order], 0.0, 1e-6) << kindName(c.kind) << " start " << order;
      EXPECT_NEAR(pieces.back().atEnd[order], 0.0, 1e-6) << kindName(c.kind) << " end " << order;
    }
  }
}

TEST(TSpline1, SegmentsAndTheirExtensions) {
  const double x[] = {0, 1, 3}, y[] = {0, 2, 3};
  const TSpline1 s("Spline", x, y, 3);
  EXPECT_EQ(s.Eval(-1.0), -2.0);
  EXPECT_EQ(s.Eval(0.5), 1.0);
  EXPECT_EQ(s.Eval(1.0), 2.0);
  EXPECT_EQ(s.Eval(2.0), 2.5);
  EXPECT_EQ(s.Eval(5.0), 4.0);
}

// Knots 0, 1, 2, 10: on [1, 2] the nearer outer neighbour is 0 (1 away, against 8), so the
// parabola through three zeros gives 0; the one through (10, 8) would not.
TEST(TSpline2, ParabolaTakesTheNearerNeighbour) {
  const double x[] = {0, 1, 2, 10}, y[] = {0, 0, 0, 8};
  const TMVA::TSpline2 s("Spline", TGraph(4, x, y));
  EXPECT_EQ(s.Eval(1.5), 0.0);
  // On [2, 10] the parabola through (1, 0), (2, 0), (10, 8): 8 (x - 1)(x - 2) / 72.
  EXPECT_NEAR(s.Eval(6.0), 8.0 * 5.0 * 4.0 / 72.0, 1e-12);
}

TEST(TSpline, FewOrDisorderedKnots) {
  for (Kind kind : {linear, cubic, quadratic, quintic}) {
    EXPECT_EQ(makeSpline(kind, {}, {})->Eval(0.3), 0.0) << kindName(kind);
    EXPECT_EQ(makeSpline(kind, {2.0}, {5.0})->Eval(-4.0), 5.0) << kindName(kind);
    // Two knots: the straight line through them (the cubic kind inside its x range).
    EXPECT_NEAR(makeSpline(kind, {0.0, 2.0}, {1.0, 3.0})->Eval(0.5), 1.5, 1e-12) << kindName(kind);
    // A repeated, a backward and a NaN x are skipped; the rest is interpolated.
    const auto s = makeSpline(kind, {0.0, 1.0, 1.0, 0.5, std::nan(""), 2.0, 3.0}, {0.0, 1.0, 9.0, 9.0, 9.0, 4.0, 9.0});
    EXPECT_EQ(s->GetNp(), 4) << kindName(kind);
    EXPECT_NEAR(s->Eval(1.0), 1.0, 1e-12) << kindName(kind);
    EXPECT_NEAR(s->Eval(2.0), 4.0, 1e-12) << kindName(kind);
  }
}

// Knot spacings 1e-300 and 1e300 decouple the smoothness rows (their ratio underflows to 0),
// so the system is singular: the smooth kinds then fall back to straight segments.
TEST(TSpline, SingularSystemFallsBackToSegments) {
  const std::vector<double> x = {0.0, 1e-300, 1e300}, y = {0.0, 1.0, 0.0};
  for (Kind kind : {cubic, quintic}) {
    const auto s = makeSpline(kind, x, y);
    EXPECT_EQ(s->Eval(1e-300), 1.0) << kindName(kind);
    EXPECT_DOUBLE_EQ(s->Eval(0.5e-300), 0.5) << kindName(kind);
    EXPECT_DOUBLE_EQ(s->Eval(0.5e300), 0.5) << kindName(kind);
  }
}
