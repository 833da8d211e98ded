// A tripod shift as the Tripod panel shows it and as the image stores it: the panel shows it
// in the image's display orientation, the image keeps it in its stored frame.
#pragma once

namespace orx {

// The stored shift (x, y) as shown for Exif orientation 1..8 (others as 1): (h, v).
void shownShift(int orientation, int x, int y, int& h, int& v);
// The inverse: the stored shift of a shown one.
void storedShift(int orientation, int h, int v, int& x, int& y);
// A shift value entered or restored from a file, as a whole pixel count of at most `limit`
// either way; not-a-number counts as 0.
int boundedShift(double value, int limit);
// The shown values (h, v) stored for an image of base size width x height: bounded by the
// longer side, turned to the stored frame and kept within the image size on each axis, so
// that the overlap rectangle cannot overflow.
void storedTripodShift(int orientation, double h, double v, int width, int height, int& x,
                       int& y);

}  // namespace orx
