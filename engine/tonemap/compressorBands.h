// The Compressor's per-band tables from the values of its three parameter blocks, as plain
// values: the panel and a render from a project's records compute them here alike.
//
// Bands are the navigator's HDR pyramid levels, band 0 the coarsest, N of them; a block gives
// every band its slider's value while collapsed, else its frequency curve at the band centre
// (k + 0.5) / N.
#pragma once
#include <utility>
#include <vector>

#include "engine/tonemap/toneLut.h"

namespace orx {

// A parameter block as its curve editor holds it: the slider, whether the block is collapsed,
// and the curve's points (x ascending), kind (base/curveSpline.h) and shown frame, whose x
// range and y limits the cubic kind evaluates within.
struct BandCurve {
  double sliderValue = 0.0;
  bool collapsed = true;
  std::vector<std::pair<double, double>> points;
  int kind = 1;
  CurveFrame frame;
};

// The block's value of each of `bands` bands; none for a count below 1.
std::vector<double> bandValues(const BandCurve& block, int bands);

// gains[k] = 2^(c_k * 0.5 * k / (N - 1)); a single band gets 1, as band 0 does for any N.
std::vector<double> bandGains(std::vector<double> values);
// factors[k] = 0.5 * c_k.
std::vector<double> bandFactors(std::vector<double> values);
// sweeps[k] = 2 * trunc(c_k), held in 0 .. PoleTable::sweepsPerBand; a value that is not
// finite takes the slider's count.
std::vector<int> bandSweeps(const std::vector<double>& values, double sliderValue);

}  // namespace orx
