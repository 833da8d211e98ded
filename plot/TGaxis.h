// An axis painted on its own: a line between two points of the pad with value ticks and
// labels. The frame painters use it for their axes, the curve editor for its value axis.
#pragma once
#include <string>
#include <vector>

#include "plot/TAttributes.h"
#include "plot/plotStyle.h"

class TPad;

namespace orx {

// Divisions: ndiv = N1 + 100 N2 asks for at most N1 primary intervals of a nice width
// (1, 2 or 5 times a power of ten, the smallest that fits) and N2 secondary intervals per
// primary one; 510 gives at most 10 primary ticks with 5 secondary intervals each. Labels
// show the primary values with the decimals the width needs, trailing zeros dropped
// ("0", "0.1", "-8", "60000"). A logarithmic axis (both ends > 0) ticks the powers of ten
// and labels them, with secondary ticks at 2..9 times each; one spanning less than two
// powers is ticked as a linear one.
struct AxisTicks {
  std::vector<double> primary;
  std::vector<double> secondary;  // inside the range, not on a primary tick
  std::vector<std::string> labels;  // one per primary tick
};

AxisTicks axisTicks(double wmin, double wmax, int ndiv, bool logarithmic);

}  // namespace orx

// The axis runs from (x1, y1) to (x2, y2) in pad coordinates, wmin at the first end and
// wmax at the second. Options: "+" ticks on the left of the axis' direction (above a
// rightward axis, left of an upward one), "-" on the right, both for both sides (default
// "+"); labels stand on the side without ticks (the right side with both), centred on their
// ticks ("C"); "G" a logarithmic axis. Tick lengths are fractions of the pad across the
// axis; label offset and size are fractions of the pad (plotStyle.h).
class TGaxis : public TAttLine, public TAttText {
public:
  TGaxis() = default;
  TGaxis(double x1, double y1, double x2, double y2, double wmin, double wmax,
         int ndiv = orx::plotStyle::axisDivisions, const std::string& option = "");

  void SetX1(double v) { ax1 = v; }
  void SetY1(double v) { ay1 = v; }
  void SetX2(double v) { ax2 = v; }
  void SetY2(double v) { ay2 = v; }
  void SetWmin(double v) { wmin = v; }
  void SetWmax(double v) { wmax = v; }
  void SetNdivisions(int n) { ndiv = n; }
  void SetOption(const std::string& o) { option = o; }
  void SetLabelOffset(double v) { labelOffset = v; }
  void SetLabelSize(double v) { labelSize = v; }
  void SetTitle(const std::string& t) { title = t; }
  double GetX1() const { return ax1; }
  double GetY1() const { return ay1; }
  double GetX2() const { return ax2; }
  double GetY2() const { return ay2; }
  double GetWmin() const { return wmin; }
  double GetWmax() const { return wmax; }
  int GetNdivisions() const { return ndiv; }
  const std::string& GetOption() const { return option; }
  double GetLabelOffset() const { return labelOffset; }
  double GetLabelSize() const { return labelSize; }

  // Paints into the pad; `extra` options are added to the axis' own.
  void Paint(const TPad& pad, const std::string& extra = "") const;

private:
  double ax1 = 0.0, ay1 = 0.0, ax2 = 1.0, ay2 = 0.0;
  double wmin = 0.0, wmax = 1.0;
  int ndiv = orx::plotStyle::axisDivisions;
  std::string option;
  double labelOffset = orx::plotStyle::labelOffset;
  double labelSize = orx::plotStyle::labelSize;
  std::string title;
};
