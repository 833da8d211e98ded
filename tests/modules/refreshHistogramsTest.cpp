#include <gtest/gtest.h>

#include <cstring>

#include "base/parallel.h"
#include "image/model/ImageData.h"
#include "modules/refreshHistograms.h"
#include "tests/modules/alignmentFixture.h"

namespace {

constexpr int W = 64, H = 40;

// Channels differ, so that a channel read from the wrong place shows.
float picture(int x, int y, int c) { return alignment::texture(x, y) + c * 0.75f; }

std::vector<orx::Image> images(std::initializer_list<std::pair<int, int>> shifts) {
  std::vector<orx::Image> set;
  for (const auto& shift : shifts) {
    set.push_back(alignment::makeImage(W, H, picture));
    set.back().data->tripodShiftX = shift.first;
    set.back().data->tripodShiftY = shift.second;
  }
  return set;
}

// The histogram a plain count of columns x0..x1 - 1 and rows y0..y1 - 1 of the image gives.
Orx_Histogram counted(const orx::Image& image, int c, int x0, int y0, int x1, int y1) {
  Orx_Histogram h = Orx_Histogram::evHistogram();
  h.shiftRange(image.data->maximum[c]);
  const orx::RgbHalfRows rows = image.data->baseWindow();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) h.Fill(float(rows.row(y)[3 * x + c]), 1);
  return h;
}

bool sameCells(const Orx_Histogram& a, const Orx_Histogram& b) {
  return a.GetNcells() == b.GetNcells() &&
         std::memcmp(a.GetArray(), b.GetArray(), sizeof(double) * a.GetNcells()) == 0;
}

}  // namespace

// Each image counts the pixels that land in the common overlap, on an axis ending at the
// channel's maximum.
TEST(RefreshHistograms, CountsTheOverlapOfTheShiftedImages) {
  const struct {
    std::pair<int, int> first, second;
    int x0[2], y0[2], width, height;  // per image, the counted region of its own pixels
  } cases[] = {
      {{0, 0}, {0, 0}, {0, 0}, {0, 0}, W, H},
      {{10, 0}, {0, 0}, {0, 10}, {0, 0}, W - 10, H},
      {{-3, -2}, {0, 0}, {3, 0}, {2, 0}, W - 3, H - 2},
      {{W, 0}, {0, 0}, {0, 0}, {0, 0}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first.first << ", " << c.first.second);
    std::vector<orx::Image> set = images({c.first, c.second});
    set[0].data->histograms[1].Fill(0.0, 5);  // stale counts go
    orx::refreshHistograms(set);
    for (int i = 0; i < 2; ++i)
      for (int ch = 0; ch < 3; ++ch) {
        const Orx_Histogram& h = set[std::size_t(i)].data->histograms[ch];
        EXPECT_EQ(h.Integral(0, h.GetNcells() - 1), double(c.width) * c.height);
        EXPECT_DOUBLE_EQ(h.GetXaxis()->GetXmax(), set[std::size_t(i)].data->maximum[ch]);
        EXPECT_TRUE(sameCells(h, counted(set[std::size_t(i)], ch, c.x0[i], c.y0[i],
                                         c.x0[i] + c.width, c.y0[i] + c.height)))
            << "image " << i << " channel " << ch;
      }
  }
}

TEST(RefreshHistograms, SameCellsForAnyThreadCount) {
  std::vector<orx::Image> two = images({{5, -7}, {0, 0}, {-2, 3}});
  std::vector<orx::Image> sixteen = images({{5, -7}, {0, 0}, {-2, 3}});
  orx::setWorkerThreadCount(2);
  orx::refreshHistograms(two);
  orx::setWorkerThreadCount(16);
  orx::refreshHistograms(sixteen);
  orx::setWorkerThreadCount(0);
  for (std::size_t i = 0; i < two.size(); ++i)
    for (int c = 0; c < 3; ++c)
      EXPECT_TRUE(sameCells(two[i].data->histograms[c], sixteen[i].data->histograms[c]));
}
