// Interpolating odd-degree splines as one polynomial per knot interval, solved from one
// banded linear system; the cubic and quintic curve kinds are built on it.
#pragma once
#include <vector>

namespace orx {

// The spline of odd `degree` through n knots (x strictly increasing) that is
// degree - 1 times continuously differentiable at the inner knots and whose derivatives of
// the orders in `zeroOrders` vanish at both end knots. That takes (degree - 1) / 2 orders:
// {2} for the natural cubic, {2, 4} for the quintic kind. Piece k is a polynomial in
// u = (x - x_k) / (x_k+1 - x_k), which keeps the system well scaled for any knot spacing.
// Should the system be singular (knot spacings such as 1e-300 beside 1e300 make it so), the
// pieces are the straight segments between the knots. Fewer than 2 knots give no pieces.
class PolynomialPieces {
public:
  PolynomialPieces(int degree, const std::vector<double>& x, const std::vector<double>& y,
                   const std::vector<int>& zeroOrders);

  // Value and first derivative (d/dx) of piece k at x; x may lie outside the piece's
  // interval, the polynomial continues there.
  double value(int k, double x) const;
  double slope(int k, double x) const;

private:
  bool solve(const std::vector<double>& y, const std::vector<int>& zeroOrders);
  double local(int k, double x) const { return (x - knots[k]) / (knots[k + 1] - knots[k]); }

  int degree;
  std::vector<double> knots;
  std::vector<double> coeff;  // degree + 1 per piece, ascending powers of u
};

}  // namespace orx
