#include "base/PolynomialPieces.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace {

// A square system stored only inside its band, solved by Gaussian elimination with
// partial pivoting. Row swaps widen the upper band by the lower one; room for that is kept.
class BandSystem {
public:
  BandSystem(int n, int lower, int upper)
      : n(n), kl(lower), reach(lower + upper), a(std::size_t(n) * (2 * lower + upper + 1), 0.0),
        b(n, 0.0) {}

  // Column j of row i; j - i must lie in [-lower, upper] before solving.
  double& at(int i, int j) { return a[std::size_t(i) * (kl + reach + 1) + (j - i + kl)]; }
  double& rhs(int i) { return b[i]; }

  // False when a pivot is zero (singular system); x then holds nothing useful.
  bool solve(std::vector<double>& x) {
    for (int k = 0; k < n; ++k) {
      const int lastRow = std::min(n - 1, k + kl);
      const int lastCol = std::min(n - 1, k + reach);
      int p = k;
      for (int i = k + 1; i <= lastRow; ++i)
        if (std::abs(at(i, k)) > std::abs(at(p, k))) p = i;
      if (at(p, k) == 0.0) return false;
      if (p != k) {
        for (int j = k; j <= lastCol; ++j) std::swap(at(k, j), at(p, j));
        std::swap(b[k], b[p]);
      }
      for (int i = k + 1; i <= lastRow; ++i) {
        const double f = at(i, k) / at(k, k);
        for (int j = k; j <= lastCol; ++j) at(i, j) -= f * at(k, j);
        b[i] -= f * b[k];
      }
    }
    x.assign(n, 0.0);
    for (int i = n - 1; i >= 0; --i) {
      double s = b[i];
      for (int j = i + 1; j <= std::min(n - 1, i + reach); ++j) s -= at(i, j) * x[j];
      x[i] = s / at(i, i);
    }
    return true;
  }

private:
  int n, kl, reach;
  std::vector<double> a, b;
};

// j! / (j - m)!: the factor of u^(j-m) in the m-th derivative of u^j.
double fallingFactorial(int j, int m) {
  double f = 1.0;
  for (int i = 0; i < m; ++i) f *= j - i;
  return f;
}

}  // namespace

namespace orx {

PolynomialPieces::PolynomialPieces(int degree, const std::vector<double>& x,
                                   const std::vector<double>& y, const std::vector<int>& zeroOrders)
    : degree(degree), knots(x) {
  if (solve(y, zeroOrders)) return;
  const int pieces = int(knots.size()) - 1;
  coeff.assign(std::size_t(pieces) * (degree + 1), 0.0);
  for (int k = 0; k < pieces; ++k) {
    coeff[std::size_t(k) * (degree + 1)] = y[k];
    coeff[std::size_t(k) * (degree + 1) + 1] = y[k + 1] - y[k];
  }
}

// Unknowns: the degree + 1 coefficients of each piece in turn. Rows in the same order (the
// start conditions, then per piece its two interpolation rows and the continuity rows at
// its right knot, then the end conditions) keep every row within degree + 1 of the diagonal.
bool PolynomialPieces::solve(const std::vector<double>& y, const std::vector<int>& zeroOrders) {
  const int d = degree;
  const int pieces = int(knots.size()) - 1;
  if (pieces < 1) return true;
  const int n = pieces * (d + 1);
  BandSystem sys(n, d + 1, d + 1);
  int row = 0;
  for (int m : zeroOrders) sys.at(row++, m) = 1.0;
  for (int k = 0; k < pieces; ++k) {
    const int c = k * (d + 1);
    sys.at(row, c) = 1.0;
    sys.rhs(row++) = y[k];
    for (int j = 0; j <= d; ++j) sys.at(row, c + j) = 1.0;
    sys.rhs(row++) = y[k + 1];
    if (k == pieces - 1) break;
    // d^m/dx^m agrees at the knot; both sides are multiplied by h_k^m.
    const double ratio = (knots[k + 1] - knots[k]) / (knots[k + 2] - knots[k + 1]);
    for (int m = 1; m < d; ++m) {
      for (int j = m; j <= d; ++j) sys.at(row, c + j) = fallingFactorial(j, m);
      sys.at(row++, c + d + 1 + m) = -std::pow(ratio, m) * fallingFactorial(m, m);
    }
  }
  const int last = (pieces - 1) * (d + 1);
  for (int m : zeroOrders) {
    for (int j = m; j <= d; ++j) sys.at(row, last + j) = fallingFactorial(j, m);
    ++row;
  }
  return sys.solve(coeff);
}

double PolynomialPieces::value(int k, double x) const {
  const double u = local(k, x);
  const double* c = &coeff[std::size_t(k) * (degree + 1)];
  double v = c[degree];
  for (int j = degree - 1; j >= 0; --j) v = v * u + c[j];
  return v;
}

double PolynomialPieces::slope(int k, double x) const {
  const double u = local(k, x);
  const double* c = &coeff[std::size_t(k) * (degree + 1)];
  double v = degree * c[degree];
  for (int j = degree - 1; j >= 1; --j) v = v * u + j * c[j];
  return v / (knots[k + 1] - knots[k]);
}

}  // namespace orx
