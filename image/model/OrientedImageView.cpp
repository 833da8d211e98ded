/*
 * Builds the oriented iterators and ranges. Each orientation code picks a Traversal, and each
 * displayed axis becomes a one-dimensional walk over stored column or row indices, forward or
 * reversed. When a grid's sample count differs from the axis's pixel count, the walk moves by a
 * rational step. A pixel is read as row times pitch plus column, taking each index from whichever
 * walk holds it. Whole-image ranges and regions share one builder and differ only in sample counts
 * and in the offsets of begin and end.
 */
#include "image/model/OrientedImageView.h"

#include <Imath/half.h>
#include <vigra/rgbvalue.hxx>

#include <algorithm>

namespace {

using orx::OrientedImageIterator;
using orx::OrientedImageRange;
using orx::OrientedImageView;
using orx::OrientedIterator;
using orx::detail::strided_iterator;

// How an orientation walks the stored buffer: whether x walks stored rows (codes 5 to 8),
// and which axes walk backward.
struct Traversal {
  bool swapAxes;
  bool reverseX;
  bool reverseY;
};

// Indexed by code - 1. Code 6 is {true, true, false}: the displayed x walks stored rows from the
// last up to the first, and the displayed y walks stored columns from the first, so a stored W x H
// buffer shows H x W.
constexpr Traversal traversals[8] = {
    {false, false, false}, {false, true, false}, {false, true, true}, {false, false, true},
    {true, false, false},  {true, true, false},  {true, true, true},  {true, false, true}};

// One axis: `samples` steps that cover the stored extent from its first to its last index
// (forward) or from its last to its first (reverse).
struct AxisPlan {
  int extent;   // stored extent of the walked axis, which is also its displayed extent
  int samples;  // steps from the begin to the end
  bool reverse;
};

std::unique_ptr<OrientedIterator> makeAxis(const AxisPlan& plan) {
  const int first = plan.reverse ? plan.extent - 1 : 0;
  strided_iterator walk;
  // One sample per pixel: a whole step, so the phase never moves and the period only has to be at
  // least 1.
  if (plan.samples == plan.extent) {
    walk = strided_iterator(first, 1, 0, plan.extent, 0);
  } else if (plan.samples < 2 || plan.extent < 2) {
    // Stays on the first pixel: the phase alone counts the steps, so that the end of the walk
    // can still be told from its begin.
    const int samples = std::max(plan.samples, 1);
    // Forward, the phase counts down from samples to 0. Reversed, the underlying walk steps back
    // and the phase counts up from 0 to samples. Either way it stays below the period samples + 1,
    // so nothing carries into the position.
    walk = strided_iterator(first, 0, 1, samples + 1, plan.reverse ? 0 : samples);
  } else {
    // The step (extent - 1) / (samples - 1) is split into a whole stride and fraction / period.
    // Example: extent 4, samples 3 gives period 2, stride 1, fraction 1 and start phase 1. Forward
    // the positions are 0, 1, 3; reversed from 3 they are 3, 1, 0, so the last sample lands on the
    // far end.
    const int period = plan.samples - 1;
    const int fraction = (plan.extent - 1) % period;
    // The start phase is 0 for whole steps, because period - 0 would break the rule phase <
    // period.
    walk = strided_iterator(first, (plan.extent - 1) / period, fraction, period,
                            fraction == 0 ? 0 : period - fraction);
  }
  if (plan.reverse) return std::make_unique<orx::ReverseIterator>(walk);
  return std::make_unique<orx::StridedIterator>(walk);
}

// Codes outside 1 to 8 walk as code 1.
int knownCode(orx::ExifOrientation orientation) {
  // Guards the lookup traversals[code - 1], which has entries only for codes 1 to 8.
  return (orientation >= 1 && orientation <= 8) ? orientation : 1;
}

template <class Pixel>
OrientedImageRange<Pixel> gridRange(const OrientedImageView<Pixel>& view, const Traversal& t,
                                    int samplesX, int samplesY) {
  // With swapped axes, displayed x runs over stored rows, so its extent is the stored height.
  const int extentX = t.swapAxes ? view.height : view.width;
  const int extentY = t.swapAxes ? view.width : view.height;
  OrientedImageIterator<Pixel> begin(makeAxis({extentX, samplesX, t.reverseX}),
                                     makeAxis({extentY, samplesY, t.reverseY}), !t.swapAxes,
                                     view.pixels, view.pitch);
  // The end is the begin moved by the sample counts, which is what the range's width and height
  // measure.
  OrientedImageIterator<Pixel> end = begin.offset(samplesX, samplesY);
  return OrientedImageRange<Pixel>(std::move(begin), std::move(end));
}

template <class Pixel>
OrientedImageRange<Pixel> wholeRange(const OrientedImageView<Pixel>& view, int code) {
  const Traversal& t = traversals[code - 1];
  return gridRange(view, t, t.swapAxes ? view.height : view.width,
                   t.swapAxes ? view.width : view.height);
}

template <class Pixel>
OrientedImageRange<Pixel> gridRegion(const OrientedImageView<Pixel>& view, int code, int a, int b,
                                     int c, int d, int e, int f) {
  OrientedImageRange<Pixel> grid = gridRange(view, traversals[code - 1], a, b);
  OrientedImageIterator<Pixel> begin = grid.begin().offset(std::max(c, 0), std::max(d, 0));
  // The end is measured from the clamped begin. For example, c = -2 and e = 3 give begin 0 and end
  // 3.
  OrientedImageIterator<Pixel> end = begin.offset(std::min(e, a), std::min(f, b));
  return OrientedImageRange<Pixel>(std::move(begin), std::move(end));
}

}  // namespace

template <class Pixel>
orx::OrientedImageIterator<Pixel>::OrientedImageIterator(std::unique_ptr<OrientedIterator> x,
                                                         std::unique_ptr<OrientedIterator> y,
                                                         bool xIsColumn, Pixel* pixels, int pitch)
    : x(std::move(x)), y(std::move(y)), xIsColumn(xIsColumn), pixels(pixels), pitch(pitch) {}

// Clones both axis walks, so the copy steps independently of the original.
template <class Pixel>
orx::OrientedImageIterator<Pixel>::OrientedImageIterator(const OrientedImageIterator& other)
    : x(other.x->clone()), y(other.y->clone()), xIsColumn(other.xIsColumn), pixels(other.pixels),
      pitch(other.pitch) {}

template <class Pixel>
orx::OrientedImageIterator<Pixel>& orx::OrientedImageIterator<Pixel>::operator=(
    const OrientedImageIterator& other) {
  if (this == &other) return *this;
  x = other.x->clone();
  y = other.y->clone();
  xIsColumn = other.xIsColumn;
  pixels = other.pixels;
  pitch = other.pitch;
  return *this;
}

template <class Pixel>
orx::OrientedImageIterator<Pixel> orx::OrientedImageIterator<Pixel>::offset(int dx, int dy) const {
  OrientedImageIterator moved(*this);
  moved.x->advance(dx);
  moved.y->advance(dy);
  return moved;
}

template <class Pixel>
Pixel* orx::OrientedImageIterator<Pixel>::pixel(int dx, int dy) const {
  return &*offset(dx, dy);
}

template <class Pixel>
Pixel& orx::OrientedImageIterator<Pixel>::operator*() const {
  // Which walk gives the row depends on xIsColumn. The product is formed in std::ptrdiff_t so that
  // row * pitch cannot overflow int on large buffers.
  return pixels[std::ptrdiff_t(*row()) * pitch + *column()];
}

template <class Pixel>
orx::OrientedImageIterator<Pixel> orx::OrientedImageView<Pixel>::upperLeft() const {
  // Stored order for every orientation: x walks columns 0 to width - 1 and y walks rows 0 to
  // height - 1, one pixel per step.
  return OrientedImageIterator<Pixel>(
      std::make_unique<StridedIterator>(strided_iterator(0, 1, 0, width, 0)),
      std::make_unique<StridedIterator>(strided_iterator(0, 1, 0, height, 0)), true, pixels, pitch);
}

template <class Pixel>
orx::OrientedImageIterator<Pixel> orx::OrientedImageView<Pixel>::lowerRight() const {
  return upperLeft().offset(width, height);
}

template <class Pixel>
orx::OrientedImageRange<Pixel> orx::OrientedImageView<Pixel>::range() const {
  // Follows the view's orientation field; the named builders below use a fixed code instead.
  return wholeRange(*this, knownCode(orientation));
}

template <class Pixel>
orx::OrientedImageRange<Pixel> orx::OrientedImageView<Pixel>::region(int a, int b, int c, int d,
                                                                     int e, int f) const {
  return gridRegion(*this, knownCode(orientation), a, b, c, d, e, f);
}

// Each expansion defines the whole-image range and the region for one fixed code, ignoring the
// view's orientation.
#define ORX_ORIENTED_BUILDERS(code, rangeName, regionName)                                  \
  template <class Pixel>                                                                   \
  orx::OrientedImageRange<Pixel> orx::OrientedImageView<Pixel>::rangeName() const {        \
    return wholeRange(*this, code);                                                        \
  }                                                                                        \
  template <class Pixel>                                                                   \
  orx::OrientedImageRange<Pixel> orx::OrientedImageView<Pixel>::regionName(                \
      int a, int b, int c, int d, int e, int f) const {                                    \
    return gridRegion(*this, code, a, b, c, d, e, f);                                      \
  }

ORX_ORIENTED_BUILDERS(1, rangeNormal, regionNormal)
ORX_ORIENTED_BUILDERS(2, rangeMirrorHorizontal, regionMirrorHorizontal)
ORX_ORIENTED_BUILDERS(3, rangeRotate180, regionRotate180)
ORX_ORIENTED_BUILDERS(4, rangeMirrorVertical, regionMirrorVertical)
ORX_ORIENTED_BUILDERS(5, rangeMirrorRotate270, regionMirrorRotate270)
ORX_ORIENTED_BUILDERS(6, rangeRotate90, regionRotate90)
ORX_ORIENTED_BUILDERS(7, rangeMirrorRotate90, regionMirrorRotate90)
ORX_ORIENTED_BUILDERS(8, rangeRotate270, regionRotate270)
#undef ORX_ORIENTED_BUILDERS

template class orx::OrientedImageIterator<vigra::RGBValue<half>>;
// The member definitions exist only in this file, so only these two pixel types link.
template class orx::OrientedImageIterator<vigra::RGBValue<float>>;
template struct orx::OrientedImageView<vigra::RGBValue<half>>;
template struct orx::OrientedImageView<vigra::RGBValue<float>>;
