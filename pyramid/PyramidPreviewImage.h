// One level of a preview pyramid: only the level pixels that a placed window needs, plus a
// border, addressed through the index tables and run lists of its geometry. The rendering
// engine keeps every image and every intermediate result in these levels.
#pragma once
#include "pyramid/LevelBuffer.h"
#include "pyramid/LevelGeometry.h"

#include <Imath/half.h>
#include <vigra/rgbvalue.hxx>

#include <cstdint>
#include <type_traits>

namespace orx {

// Channel values of the RGB and float types are log2 of linear light; zero is linear 1.0.
using HalfRgb = vigra::RGBValue<half>;
using FloatRgb = vigra::RGBValue<float>;
using IntRgb = vigra::RGBValue<int>;
using MaskValue = std::uint8_t;  // one mask byte, stored without interpretation

// What begin() and end() return. A kernel walks the y runs from begin's to end's, and inside
// them the x runs, and treats each block of buffer columns [xRun->first, xRun->end) times
// rows [yRun->first, yRun->end) as a dense rectangle whose edges are image edges; pixel
// (c, r) lies at pixels + r * rowStride + c.
template <class T>
struct PreviewRunIterator {
  const IndexRun* xRun;
  const IndexRun* yRun;
  T* pixels;      // buffer position (0, 0)
  int rowStride;  // pixels from one buffer row to the next
};

// Buffer column c (below the length of xIndex) holds level column xIndex[c], buffer row r
// level row yIndex[r]; columns and rows beyond the tables are spare room, so that moving
// the window never needs a new buffer. Buffers are zero-filled whenever (re)allocated.
// A level is placed by one thread while no other thread uses it.
template <class T>
class PyramidPreviewImage : public LevelBuffer<T>, public LevelGeometry {
 public:
  using traverser = typename LevelBuffer<T>::traverser;
  using const_traverser = typename LevelBuffer<T>::const_traverser;

  PyramidPreviewImage() = default;
  PyramidPreviewImage(const PyramidPreviewImage& other) = default;  // pixels and geometry
  PyramidPreviewImage(PyramidPreviewImage&& other) noexcept;
  // An empty level (zero pixels) placed exactly like `other`, which may have any pixel type
  // and may be a view. For the float and double work pyramids.
  template <class U = T, class = std::enable_if_t<std::is_floating_point_v<U>>>
  explicit PyramidPreviewImage(const LevelGeometry& other) {
    copyGeometry(other);
    resizeBuffer(requiredBufferSize());
  }
  // Copies the geometry only, never the pixels; reallocates (zeroed) when the reference
  // size, window or level size changed or the buffer is too small for the new tables.
  PyramidPreviewImage& operator=(const PyramidPreviewImage& other);
  virtual ~PyramidPreviewImage() = default;

  // Run iterators; an empty buffer raises vigra's PreconditionViolation.
  virtual PreviewRunIterator<T> begin();
  virtual PreviewRunIterator<const T> begin() const;
  virtual PreviewRunIterator<T> end();
  virtual PreviewRunIterator<const T> end() const;

  // Where this buffer holds the first (last, not one past it) sample of `other`, a placed
  // level of the same level size. This buffer must not be empty.
  virtual traverser upperLeftOf(const LevelGeometry& other);
  virtual const_traverser upperLeftOf(const LevelGeometry& other) const;
  virtual traverser lowerRightOf(const LevelGeometry& other);
  virtual const_traverser lowerRightOf(const LevelGeometry& other) const;

  // Takes the placement of a level of any pixel type; the buffer as for operator=.
  virtual void assignGeometry(const LevelGeometry& other);
  // Places the level (see LevelGeometry::buildIndexTables). A new origin alone rebuilds the
  // tables and keeps buffer and pixels (stale until the next render pass).
  virtual void configure(vigra::Diff2D refSize, vigra::Diff2D origin, vigra::Diff2D window,
                         vigra::Diff2D levelSize, IntRect borderRect, IntRect wrapRect,
                         vigra::Diff2D sampleRadius, int flags);

  // The buffer positions that kernels write: columns [x0, x1) by rows [y0, y1). For a level
  // of its own, the whole bordered area (every position the index tables cover).
  virtual IntRect ownArea() const;

  // Reallocates and zero-fills when the size differs; an equal size keeps the pixels.
  void resizeBuffer(vigra::Diff2D size);
  // The buffer position of level coordinate (x, y): the first entries not below x and y.
  traverser locate(int x, int y);
  const_traverser locate(int x, int y) const;

 protected:
  // Resizes to requiredBufferSize unless the placement kept its sizes and still fits.
  void fitBuffer(bool unchanged);
  bool samePlacementSizes(const LevelGeometry& other) const;
};

extern template class PyramidPreviewImage<HalfRgb>;
extern template class PyramidPreviewImage<FloatRgb>;
extern template class PyramidPreviewImage<IntRgb>;
extern template class PyramidPreviewImage<float>;
extern template class PyramidPreviewImage<double>;
extern template class PyramidPreviewImage<MaskValue>;

}  // namespace orx
