// The histogram of the system's pixel statistics, weight tables and lookups: a TH1D whose
// cell lookup is one multiply-add, cheap enough to run once per pixel and channel.
#pragma once
#include "base/evRange.h"
#include "plot/TH1D.h"

// Its constructor counts all cells, the underflow and overflow included (cells - 2 bins).
// The lookup clamps: a value below the axis (and NaN) lands in cell 0, one at or above its
// upper edge in the last cell, however large.
class Orx_Histogram final : public TH1D {
public:
  // The EV histogram: 4095 bins of 1/128 EV from evLower to evUpper, centred on
  // multiples of 1/128 EV; cell 2048 holds 0 EV.
  static constexpr int evCells = 4097;
  static constexpr double evLower = -orx::evLimit;
  static constexpr double evUpper = orx::evLimit;

  // Empty name and title. Fewer than 3 cells make the smallest histogram, one bin.
  Orx_Histogram(int cells, double lower, double upper);
  // A copy of an engine table, to be drawn.
  explicit Orx_Histogram(const orx::CellTable& table);
  static Orx_Histogram evHistogram();

  // clamp(int(x * scale - offset + 1), 0, cells - 1), computed so that no value, however
  // large or NaN, is converted outside the int range.
  int FindBin(double x) const override {
    const double t = x * binScale - binOffset + 1.0;
    if (!(t >= 1.0)) return 0;
    const int last = GetNcells() - 1;
    return t >= last ? last : int(t);
  }

  // Moves the axis to [x - width, x] with the same width and bins; the cells stay.
  // Returns the new offset.
  double shiftRange(double x);

  double scale() const { return binScale; }    // bins per unit of x
  double offset() const { return binOffset; }  // scale x lower edge

private:
  double binScale;
  double binOffset;
};
