#include "plot/histogramMath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace orx;

namespace {

// EV cell of a value: cells are 1/128 EV wide and cell 2048 is centred on 0 EV.
int cellOf(double ev) { return 2048 + int(ev * 128); }

Orx_Histogram evWith(std::initializer_list<std::pair<int, double>> cells) {
  Orx_Histogram h = Orx_Histogram::evHistogram();
  for (const auto& c : cells) h.SetBinContent(c.first, c.second);
  return h;
}

// A deterministic, irregular EV histogram.
Orx_Histogram noisy(unsigned seed) {
  Orx_Histogram h = Orx_Histogram::evHistogram();
  for (int i = 0; i < h.GetNcells(); ++i) {
    seed = seed * 1103515245u + 12345u;
    h.SetBinContent(i, (seed >> 16) % 50);
  }
  return h;
}

}  // namespace

TEST(HistogramMath, PointerNameIsTheAddress) {
  int a = 0, b = 0;
  std::string na, nb;
  pointerName(na, &a);
  pointerName(nb, &b);
  EXPECT_NE(na, nb);
  EXPECT_EQ(std::stoull(na, nullptr, 16), reinterpret_cast<std::uintptr_t>(&a));
}

// Centres: cell j is centred on (j - 2048) / 128 EV, so centre (0) = -16 and centre (4097) =
// centre (N) = 16.0078125.
TEST(HistogramMath, Quantiles) {
  const Orx_Histogram h = evWith({{cellOf(0), 3}, {cellOf(1), 1}});
  const Orx_Histogram empty = Orx_Histogram::evHistogram();
  const Orx_Histogram overflowOnly = evWith({{4096, 2}});
  struct Case {
    const char* label;
    const Orx_Histogram& h;
    double fraction;
    double ev;
  };
  const Case cases[] = {
      {"fraction 0: the underflow cell's centre", h, 0.0, -16.0},
      {"half: 3 of 4 counts at 0 EV", h, 0.5, 0.0},
      {"0.75 is reached exactly at 0 EV", h, 0.75, 0.0},
      {"0.8 needs the count at 1 EV", h, 0.8, 1.0},
      {"fraction 1: the last cell with counts", h, 1.0, 1.0},
      {"empty histogram: centre (N)", empty, 0.5, 16.0078125},
      {"overflow cell: upper edge plus half a bin", overflowOnly, 0.5, 16.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(quantileEv(c.h, c.fraction), c.ev) << c.label;

  EXPECT_DOUBLE_EQ(countQuantileEv(h, 3), 0.0);
  EXPECT_DOUBLE_EQ(countQuantileEv(h, 3.5), 1.0);
  EXPECT_DOUBLE_EQ(countQuantileEv(h, 5), 16.0078125);
}

// (0.05, 0.25, 0.4, 0.25, 0.05) over [0, 0, 1, 0, 0] mirrored at the ends, even cells kept;
// (0.1, 0.5, 0.8, 0.5, 0.1) over [0, 0, 1, 0, 0] (the three cells on the even places).
TEST(HistogramMath, ReduceAndExpandCellsByHand) {
  const std::vector<double> pulse = {0, 0, 1, 0, 0};
  std::vector<double> reduced(3);
  reduceCells(pulse.data(), 5, reduced.data(), 3);
  EXPECT_EQ(reduced, (std::vector<double>{0.1, 0.4, 0.1}));
  const std::vector<double> small = {0, 1, 0};
  std::vector<double> expanded(5);
  expandCells(small.data(), 3, expanded.data(), 5);
  EXPECT_EQ(expanded, (std::vector<double>{0.2, 0.5, 0.8, 0.5, 0.2}));
}

// Levels of one and two cells: the mirror stays inside them (exactly sized vectors, so the
// sanitizer build sees any read past the end).
TEST(HistogramMath, ReduceAndExpandTinyLevels) {
  const std::vector<double> one = {5};
  std::vector<double> out1(1);
  reduceCells(one.data(), 1, out1.data(), 1);
  EXPECT_DOUBLE_EQ(out1[0], 5.0);
  expandCells(one.data(), 1, out1.data(), 1);
  EXPECT_DOUBLE_EQ(out1[0], 5.0);  // 0.1 + 0.8 + 0.1 of the one cell

  // [1, 3]: cell 0 sees 1 at offsets -2, 0, 2 and 3 at -1, 1: 0.5 + 1.5 = 2.
  const std::vector<double> two = {1, 3};
  std::vector<double> out2(1);
  reduceCells(two.data(), 2, out2.data(), 1);
  EXPECT_DOUBLE_EQ(out2[0], 2.0);
  std::vector<double> up(2);
  expandCells(one.data(), 1, up.data(), 2);
  EXPECT_DOUBLE_EQ(up[0], 5.0);  // taps 0.1 + 0.8 + 0.1 on the even cell
  EXPECT_DOUBLE_EQ(up[1], 5.0);  // taps 0.5 + 0.5 from its even neighbours
}

TEST(HistogramMath, ReduceAndExpandCoverTheirCells) {
  Orx_Histogram base = Orx_Histogram::evHistogram();
  for (int i = 0; i < base.GetNcells(); ++i) base.SetBinContent(i, 6.0);
  Orx_Histogram half(2049, Orx_Histogram::evLower, Orx_Histogram::evUpper);
  Orx_Histogram wider(2050, Orx_Histogram::evLower, Orx_Histogram::evUpper);
  wider.SetBinContent(2049, -1.0);
  reduce1D(base, half);
  reduce1D(base, wider);
  for (int k = 0; k < 2049; ++k) ASSERT_NEAR(half.GetBinContent(k), 6.0, 1e-12) << k;
  EXPECT_EQ(wider.GetBinContent(2049), -1.0);  // 2049 values written, not more

  Orx_Histogram back = Orx_Histogram::evHistogram();
  back.Reset();
  expand1D(half, back);
  for (int i = 0; i < 4097; ++i) ASSERT_NEAR(back.GetBinContent(i), 6.0, 1e-12) << i;
}

TEST(HistogramMath, PyramidsAndTheirRoundTrip) {
  const Orx_Histogram base = noisy(3);
  std::vector<Orx_Histogram> none;
  histogramGaussianPyramid(base, 0, none);
  histogramLaplacianPyramid(base, 0, none);
  EXPECT_TRUE(none.empty());

  std::vector<Orx_Histogram> gauss;
  histogramGaussianPyramid(base, 14, gauss);
  const int sizes[] = {4097, 2049, 1025, 513, 257, 129, 65, 33, 17, 9, 5, 3, 3, 3};
  ASSERT_EQ(gauss.size(), 14u);
  for (int k = 0; k < 14; ++k) EXPECT_EQ(gauss[k].GetNcells(), sizes[k]) << k;

  for (int levels : {1, 2, 7, 14}) {
    std::vector<Orx_Histogram> pyramid;
    histogramLaplacianPyramid(base, levels, pyramid);
    ASSERT_EQ(int(pyramid.size()), levels);
    collapseHistogramPyramid(pyramid);
    for (int i = 0; i < base.GetNcells(); ++i)
      ASSERT_NEAR(pyramid[0].GetBinContent(i), base.GetBinContent(i), 1e-9) << levels << " " << i;
  }
}
