#include "image/model/OrientedImageView.h"

#include "tests/image/jpegFixture.h"

#include <Imath/half.h>
#include <gtest/gtest.h>
#include <vigra/rgbvalue.hxx>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Rgb = vigra::RGBValue<float>;
using HalfRgb = vigra::RGBValue<half>;

// A stored buffer of 4 x 3 pixels whose red holds its stored index:
//    0  1  2  3
//    4  5  6  7
//    8  9 10 11
// Rows are 5 pixels apart; the fifth pixel of each row is padding (-1) that no walk may reach.
struct FourByThree {
  std::vector<Rgb> pixels = std::vector<Rgb>(15, Rgb(-1.0f));
  FourByThree() {
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 4; ++column) pixels[row * 5 + column] = Rgb(float(row * 4 + column));
  }
  orx::OrientedImageView<Rgb> view(orx::ExifOrientation orientation) {
    return {pixels.data(), 5, 4, 3, orientation};
  }
};

// The displayed image, row by row, read by stepping the range's x and y as callers do.
template <class Pixel>
std::vector<std::vector<float>> walk(const orx::OrientedImageRange<Pixel>& range) {
  std::vector<std::vector<float>> rows;
  orx::OrientedImageIterator<Pixel> rowStart = range.begin();
  for (; !rowStart.y->equal(*range.end().y); rowStart.y->increment()) {
    rows.emplace_back();
    orx::OrientedImageIterator<Pixel> it = rowStart;
    for (; !it.x->equal(*range.end().x); it.x->increment()) rows.back().push_back(float((*it).red()));
  }
  return rows;
}

using Grid = std::vector<std::vector<float>>;

}  // namespace

TEST(OrientedImageView, EveryOrientationShowsTheExifPicture) {
  // Each grid is the 4 x 3 buffer as Exif says it is seen, worked out by turning and mirroring
  // the numbers above by hand.
  const struct {
    orx::ExifOrientation code;
    Grid displayed;
  } cases[] = {
      {1, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}},
      {2, {{3, 2, 1, 0}, {7, 6, 5, 4}, {11, 10, 9, 8}}},       // mirrored left to right
      {3, {{11, 10, 9, 8}, {7, 6, 5, 4}, {3, 2, 1, 0}}},       // turned 180 degrees
      {4, {{8, 9, 10, 11}, {4, 5, 6, 7}, {0, 1, 2, 3}}},       // mirrored top to bottom
      {5, {{0, 4, 8}, {1, 5, 9}, {2, 6, 10}, {3, 7, 11}}},     // mirrored, turned 270: transposed
      {6, {{8, 4, 0}, {9, 5, 1}, {10, 6, 2}, {11, 7, 3}}},     // turned 90 clockwise
      {7, {{11, 7, 3}, {10, 6, 2}, {9, 5, 1}, {8, 4, 0}}},     // mirrored, turned 90
      {8, {{3, 7, 11}, {2, 6, 10}, {1, 5, 9}, {0, 4, 8}}},     // turned 270 clockwise
      {0, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}},       // unknown codes show as stored
      {9, {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 9, 10, 11}}},
  };
  FourByThree buffer;
  for (const auto& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.code));
    const orx::OrientedImageRange<Rgb> range = buffer.view(c.code).range();
    const int width = int(c.displayed[0].size());
    const int height = int(c.displayed.size());
    EXPECT_EQ(range.width(), width);
    EXPECT_EQ(range.height(), height);
    EXPECT_EQ(walk(range), c.displayed);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) EXPECT_EQ(range.begin().pixel(x, y)->red(), c.displayed[y][x]);
    // The begin's x moved by the displayed width stands on the end's x, for both kinds.
    EXPECT_TRUE(range.begin().offset(width, height).x->equal(*range.end().x));
    EXPECT_TRUE(range.begin().offset(width, height).y->equal(*range.end().y));
  }
}

TEST(OrientedImageView, StoredCornersAndSizeWithoutPixels) {
  FourByThree buffer;
  const orx::OrientedImageView<Rgb> view = buffer.view(6);
  EXPECT_EQ(view.upperLeft().pixel(0, 0)->red(), 0.0f);
  EXPECT_EQ(view.upperLeft().pixel(3, 2)->red(), 11.0f);
  EXPECT_EQ(view.lowerRight().x->difference(*view.upperLeft().x), 4);
  EXPECT_EQ(view.lowerRight().y->difference(*view.upperLeft().y), 3);

  // The navigator learns the displayed size from a view without pixels.
  const orx::OrientedImageView<HalfRgb> sizeOnly{nullptr, 4000, 4000, 3000, 8};
  const orx::OrientedImageRange<HalfRgb> range = sizeOnly.range();
  EXPECT_EQ(range.end().x->difference(*range.begin().x), 3000);
  EXPECT_EQ(range.end().y->difference(*range.begin().y), 4000);
}

TEST(OrientedImageView, CopiesAndAssignmentKeepTheColumnChoice) {
  FourByThree buffer;
  const orx::OrientedImageRange<Rgb> turned = buffer.view(6).range();
  orx::OrientedImageIterator<Rgb> copy = turned.begin();
  EXPECT_EQ(copy.pixel(0, 0)->red(), 8.0f);  // stored column 0, row 2
  EXPECT_EQ(copy.pixel(2, 3)->red(), 3.0f);  // stored column 3, row 0

  // An iterator that walked as stored takes over the turned walk, and its copy moves alone.
  orx::OrientedImageIterator<Rgb> assigned = buffer.view(1).range().begin();
  EXPECT_EQ(assigned.pixel(2, 0)->red(), 2.0f);
  assigned = copy;
  EXPECT_EQ(assigned.pixel(2, 0)->red(), 0.0f);
  assigned.x->increment();
  EXPECT_EQ((*assigned).red(), 4.0f);
  EXPECT_EQ((*copy).red(), 8.0f);
  const orx::OrientedImageIterator<Rgb>& self = assigned;
  assigned = self;
  EXPECT_EQ((*assigned).red(), 4.0f);
}

TEST(OrientedRegion, GridSamplesNearestDisplayedPixels) {
  // Each buffer holds the displayed column of every pixel, so a walk along the region's first
  // row reads back the displayed columns it samples. A grid of n samples over E pixels, with
  // f = (E - 1) mod (n - 1) > 0, puts sample i at floor((i (E - 1) + f - 1) / (n - 1)) going
  // forward and at floor((i (E - 1) + n - 1 - f) / (n - 1)) going backward; f = 0 gives
  // i (E - 1) / (n - 1). Either way the first and last samples are the edge pixels.
  const struct {
    const char* label;
    int width, height;  // stored
    orx::ExifOrientation code;
    int samples;
    std::vector<float> columns;
  } cases[] = {
      {"6 on 3", 6, 1, 1, 3, {0, 2, 5}},            // f 1: 0/2, 5/2, 10/2
      {"6 on 3 mirrored", 6, 1, 2, 3, {0, 3, 5}},   // 1/2, 6/2, 11/2
      {"3 on 6", 3, 1, 1, 6, {0, 0, 1, 1, 1, 2}},   // f 2: 1/5, 3/5, 5/5, 7/5, 9/5, 11/5
      {"3 on 6 mirrored", 3, 1, 2, 6, {0, 1, 1, 1, 2, 2}},  // 3/5, 5/5, ... 13/5
      {"grid of the image size", 5, 1, 1, 5, {0, 1, 2, 3, 4}},
      {"6 on 3 turned", 1, 6, 6, 3, {0, 3, 5}},     // x walks stored rows backward
      {"6 on 4 turned", 1, 6, 8, 4, {0, 2, 3, 5}},  // x walks rows forward, f 2: 1/3, 6/3, 11/3, 16/3
      {"one pixel across", 1, 1, 1, 4, {0, 0, 0, 0}},
      {"one sample", 6, 1, 1, 1, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<Rgb> pixels(std::size_t(c.width) * c.height);
    for (int row = 0; row < c.height; ++row)
      for (int column = 0; column < c.width; ++column) {
        const int displayed = c.code == 1 ? column : c.code == 2 ? c.width - 1 - column
                              : c.code == 6                    ? c.height - 1 - row
                                                               : row;
        pixels[row * c.width + column] = Rgb(float(displayed));
      }
    const orx::OrientedImageView<Rgb> view{pixels.data(), c.width, c.width, c.height, c.code};
    const int n = c.samples;
    const orx::OrientedImageRange<Rgb> region = view.region(n, 2, 0, 0, n, 2);
    EXPECT_EQ(region.width(), n);
    const Grid rows = walk(region);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], c.columns);
  }
}

TEST(OrientedRegion, FullGridMatchesTheWholeRangeAndOutOfGridRequestsAreKept) {
  FourByThree buffer;
  const orx::OrientedImageView<Rgb> turned = buffer.view(6);
  EXPECT_EQ(walk(turned.region(3, 4, 0, 0, 3, 4)), walk(turned.range()));
  EXPECT_EQ(walk(turned.region(3, 4, -5, -5, 13, 4)), walk(turned.range()));

  // Origin (1, 2), extent (2, 1) of the displayed 3 x 4 image of code 6: displayed row 2 is
  // 10 6 2 (see the orientation table), of which columns 1 and 2.
  EXPECT_EQ(walk(turned.region(3, 4, 1, 2, 2, 1)), (Grid{{6, 2}}));

  // A 2 x 2 grid over the upside-down image reads its four displayed corners.
  EXPECT_EQ(walk(buffer.view(3).region(2, 2, 0, 0, 2, 2)), (Grid{{11, 8}, {3, 0}}));
}

TEST(OrientedImageView, SameSceneStoredEightWaysComesOutTheSameWayUp) {
  // Every file shows one upright landscape once its Exif orientation is applied; the files are
  // compressed separately, so equal means close. Decoding at 1/8 keeps the test quick: the
  // 1800 x 1200 pictures are whole 8 x 8 blocks, so no block straddles an edge.
  const std::string folder = std::string(ORX_TESTDATA_DIR) + "/exif-orientation/";
  struct Stored {
    std::vector<HalfRgb> pixels;
    int width, height;
    Grid upright(orx::ExifOrientation orientation) {
      const orx::OrientedImageView<HalfRgb> view{pixels.data(), width, width, height, orientation};
      return walk(view.range());
    }
  };
  auto load = [&](int number) {
    const orx::jpegtest::Samples decoded =
        orx::jpegtest::decodeJpeg(folder + "Landscape_" + std::to_string(number) + ".jpg", 8);
    Stored stored{{}, decoded.width, decoded.height};
    for (std::size_t i = 0; i < decoded.data.size(); i += 3)
      stored.pixels.emplace_back(half(decoded.data[i]), half(decoded.data[i + 1]),
                                 half(decoded.data[i + 2]));
    return stored;
  };
  // Mean absolute difference of two pictures of one size; infinite for different sizes.
  auto difference = [](const Grid& a, const Grid& b) {
    if (a.size() != b.size() || a[0].size() != b[0].size()) return INFINITY;
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t y = 0; y < a.size(); ++y)
      for (std::size_t x = 0; x < a[y].size(); ++x, ++count) sum += std::fabs(a[y][x] - b[y][x]);
    return float(sum / count);
  };
  const Grid reference = load(1).upright(1);
  ASSERT_EQ(reference.size(), 150u);
  ASSERT_EQ(reference[0].size(), 225u);
  for (int number = 0; number <= 8; ++number) {
    SCOPED_TRACE("Landscape_" + std::to_string(number));
    const int orientation = orx::jpegtest::exifOrientation(
        folder + "Landscape_" + std::to_string(number) + ".jpg");
    EXPECT_EQ(orientation, number);
    Stored stored = load(number);
    // Seen through its own code the picture matches the upright one (measured: below 1.3
    // levels); through any other code it is far off (measured: above 40), so the comparison
    // tells every orientation from every other.
    for (int code = 1; code <= 8; ++code) {
      const float off = difference(stored.upright(code), reference);
      if (code == orientation || (orientation == 0 && code == 1))
        EXPECT_LT(off, 3.0f) << "code " << code;
      else
        EXPECT_GT(off, 10.0f) << "code " << code;
    }
  }
}
