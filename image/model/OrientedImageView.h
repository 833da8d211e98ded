// Walks a stored pixel buffer in display order for any Exif orientation, so that no code has
// to turn an image in memory: the export, the displays, the white-balance picker and the
// tripod rows all see the upright image through these iterators.
#pragma once
#include "image/model/OrientedIterator.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orx {

// Exif orientation code of a stored buffer of W x H pixels, as the camera wrote it:
// 1 as stored, 2 mirrored left to right, 3 turned 180 degrees, 4 mirrored top to bottom
// (all shown W x H); 5 mirrored left to right and turned 270 degrees clockwise, 6 turned
// 90 degrees clockwise, 7 mirrored left to right and turned 90 degrees clockwise, 8 turned
// 270 degrees clockwise (all shown H x W). Any other code is taken as 1.
using ExifOrientation = std::int32_t;

// Every iterator, range and view below exists for vigra::RGBValue<half> (the images and the
// full-size result) and vigra::RGBValue<float> (the preview levels). "Displayed" coordinates
// are those of the upright image; "stored" ones those of the buffer. The view does not own its
// pixels, which must outlive every iterator made from it.

// A pixel iterator in display terms: stepping `x` moves one displayed column right, stepping
// `y` one displayed row down. One of the two axes walks stored columns, the other stored rows.
template <class Pixel>
class OrientedImageIterator {
 public:
  OrientedImageIterator(std::unique_ptr<OrientedIterator> x, std::unique_ptr<OrientedIterator> y,
                        bool xIsColumn, Pixel* pixels, int pitch);
  OrientedImageIterator(const OrientedImageIterator& other);
  OrientedImageIterator& operator=(const OrientedImageIterator& other);
  OrientedImageIterator(OrientedImageIterator&&) noexcept = default;
  OrientedImageIterator& operator=(OrientedImageIterator&&) noexcept = default;

  // A copy moved by dx displayed columns and dy displayed rows.
  OrientedImageIterator offset(int dx, int dy) const;
  // The pixel dx displayed columns right of and dy rows below this place; this does not move.
  Pixel* pixel(int dx, int dy) const;
  // The pixel at this place.
  Pixel& operator*() const;

  const OrientedIterator& column() const { return xIsColumn ? *x : *y; }
  const OrientedIterator& row() const { return xIsColumn ? *y : *x; }

  std::unique_ptr<OrientedIterator> x;  // moved by displayed columns
  std::unique_ptr<OrientedIterator> y;  // moved by displayed rows
  bool xIsColumn;                       // x walks stored columns (codes 1 to 4), else y does
  Pixel* pixels;                        // stored pixel (0, 0); may be null for size queries
  int pitch;                            // pixels from one stored row to the next
};

// The begin and the end of one walk; the end's x and y stand one past the last displayed
// column and row. The white-balance picker moves both itself, hence the mutable access.
template <class Pixel>
class OrientedImageRange {
 public:
  OrientedImageRange(OrientedImageIterator<Pixel> begin, OrientedImageIterator<Pixel> end)
      : begin_(std::move(begin)), end_(std::move(end)) {}

  OrientedImageIterator<Pixel>& begin() { return begin_; }
  OrientedImageIterator<Pixel>& end() { return end_; }
  const OrientedImageIterator<Pixel>& begin() const { return begin_; }
  const OrientedImageIterator<Pixel>& end() const { return end_; }
  // Displayed extents of the walk, measured between the two ends.
  int width() const { return int(end_.x->difference(*begin_.x)); }
  int height() const { return int(end_.y->difference(*begin_.y)); }

 private:
  OrientedImageIterator<Pixel> begin_;
  OrientedImageIterator<Pixel> end_;
};

// One stored buffer and its orientation. width and height are at least 1.
//
// A region walks the displayed image on a grid of a x b samples (a, b >= 2), the first and the
// last sample of each axis on the first and the last displayed pixel: nearest sampling, a grid
// larger than the image repeats pixels, a smaller one skips them. Its begin is grid sample
// (c, d), raised to (0, 0) when negative, and it spans (e, f) samples, lowered to (a, b) when
// larger; callers keep c + e <= a and d + f <= b. An axis of one sample, or over an image one
// pixel across, stays on the first displayed pixel.
template <class Pixel>
struct OrientedImageView {
  Pixel* pixels = nullptr;  // stored pixel (0, 0)
  int pitch = 0;            // pixels from one stored row to the next
  int width = 0;            // stored extents W and H
  int height = 0;
  ExifOrientation orientation = 1;

  // The buffer as stored, whatever the orientation.
  OrientedImageIterator<Pixel> upperLeft() const;
  OrientedImageIterator<Pixel> lowerRight() const;

  // The whole buffer in display order for the view's orientation.
  OrientedImageRange<Pixel> range() const;
  OrientedImageRange<Pixel> rangeNormal() const;             // code 1
  OrientedImageRange<Pixel> rangeMirrorHorizontal() const;   // code 2
  OrientedImageRange<Pixel> rangeRotate180() const;          // code 3
  OrientedImageRange<Pixel> rangeMirrorVertical() const;     // code 4
  OrientedImageRange<Pixel> rangeMirrorRotate270() const;    // code 5
  OrientedImageRange<Pixel> rangeRotate90() const;           // code 6
  OrientedImageRange<Pixel> rangeMirrorRotate90() const;     // code 7
  OrientedImageRange<Pixel> rangeRotate270() const;          // code 8

  // A grid walk over the displayed image for the view's orientation (see above).
  OrientedImageRange<Pixel> region(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionNormal(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionMirrorHorizontal(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionRotate180(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionMirrorVertical(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionMirrorRotate270(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionRotate90(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionMirrorRotate90(int a, int b, int c, int d, int e, int f) const;
  OrientedImageRange<Pixel> regionRotate270(int a, int b, int c, int d, int e, int f) const;
};

}  // namespace orx
