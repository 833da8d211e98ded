#include "engine/align/tripodShift.h"

#include <algorithm>
#include <cmath>

namespace orx {

void shownShift(int orientation, int x, int y, int& h, int& v) {
  switch (orientation) {
    case 2: h = -x; v = y; break;
    case 3: h = -x; v = -y; break;
    case 4: h = x; v = -y; break;
    case 5: h = y; v = x; break;
    case 6: h = -y; v = x; break;
    case 7: h = -y; v = -x; break;
    case 8: h = y; v = -x; break;
    default: h = x; v = y; break;
  }
}

void storedShift(int orientation, int h, int v, int& x, int& y) {
  // Every orientation is its own inverse but the two quarter turns, which undo each other.
  const int inverse = orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
  shownShift(inverse, h, v, x, y);
}

int boundedShift(double value, int limit) {
  if (std::isnan(value)) return 0;
  // A shift as large as the image already leaves no overlap; larger ones add nothing.
  return int(std::trunc(std::clamp(value, -double(limit), double(limit))));
}

void storedTripodShift(int orientation, double h, double v, int width, int height, int& x,
                       int& y) {
  const int limit = std::max(width, height);
  storedShift(orientation, boundedShift(h, limit), boundedShift(v, limit), x, y);
  x = std::clamp(x, -width, width);
  y = std::clamp(y, -height, height);
}

}  // namespace orx
