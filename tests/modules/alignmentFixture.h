// Images for the alignment and histogram tests: a log2 RGB picture drawn by a function, with
// its full pyramid reduced and its channel ranges set as a loader leaves them.
#pragma once
#include <functional>
#include <string>

#include "image/model/Image.h"

namespace alignment {

// Log2 value of channel c at column x, row y.
using Picture = std::function<float(int x, int y, int c)>;

orx::Image makeImage(int width, int height, const Picture& picture);
// A texture of blobs about 24 pixels wide with finer detail, in EV around -5 (-8 .. -2).
float texture(int x, int y);
// The full-resolution pixels of `source` with content moved: the new pixel (u, v) shows the
// source at (u + dx, v + dy), edges repeated; `ev` is added to every channel.
orx::Image movedCopy(const orx::Image& source, int dx, int dy, float ev = 0);
// A file of the test material opened with the plain file handler.
orx::Image openTestImage(const std::string& relativePath);

}  // namespace alignment
