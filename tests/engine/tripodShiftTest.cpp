// The tripod shift as the Tripod panel shows it and as the image stores it.
#include "engine/align/tripodShift.h"

#include <gtest/gtest.h>

#include <limits>

// Every orientation shows a stored shift so that storing what is shown gives it back.
TEST(TripodShiftOrientation, ShownShiftsStoreBack) {
  const struct {
    int orientation, h, v;  // shown for the stored (3, -2)
  } cases[] = {{1, 3, -2}, {2, -3, -2}, {3, -3, 2}, {4, 3, 2}, {5, -2, 3},
               {6, 2, 3},  {7, 2, -3},  {8, -2, -3}, {0, 3, -2}, {9, 3, -2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    int h = 0, v = 0, x = 0, y = 0;
    orx::shownShift(c.orientation, 3, -2, h, v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(v, c.v);
    orx::storedShift(c.orientation, h, v, x, y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, -2);
  }
}

TEST(TripodShiftOrientation, RestoredValuesAreBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double value;
    int bounded;
  } cases[] = {{2.9, 2}, {-2.9, -2}, {nan, 0}, {1e30, 300}, {-1e30, -300}, {300.5, 300}};
  for (const auto& c : cases) EXPECT_EQ(orx::boundedShift(c.value, 300), c.bounded) << c.value;
}

// Stored through the display orientation and kept within the image on each axis.
TEST(TripodShiftOrientation, StoredShiftsStayWithinTheImage) {
  const struct {
    int orientation;
    double h, v;
    int x, y;
  } cases[] = {{1, 3, -2, 3, -2}, {6, 3, -2, -2, -3}, {1, 1e9, -1e9, 64, -48},
               {6, 1e9, 0, 0, -48}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    int x = 0, y = 0;
    orx::storedTripodShift(c.orientation, c.h, c.v, 64, 48, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}
