// A pyramid level that owns no pixels: a window into the buffer of another level, its
// source. Render passes give every thread views of the shared levels and place them on one
// tile at a time, so kernels see an ordinary level whose pixels are the shared level's.
#pragma once
#include "pyramid/PyramidPreviewImage.h"

namespace orx {

// While bound, the view's buffer is the part of the source's buffer that its index tables
// cover: view column c is source column p + c, where p is the source position of the view's
// first sample (rows alike). Its index tables must be a stretch of the source's (same
// reference size, level size and sample radius, used part inside the source's). A view
// whose window would not lie inside the source's buffer stays unbound: its pixel pointer is
// null. Placing a view unbinds it and binds it again. When the source is resized or
// destroyed, a view must be placed again or dropped before it is used.
template <class T>
class PyramidPreviewImageView : public PyramidPreviewImage<T> {
 public:
  PyramidPreviewImageView() = default;
  // Placed like `source` and bound at the source's first sample.
  explicit PyramidPreviewImageView(PyramidPreviewImage<T>& source);
  PyramidPreviewImageView(const PyramidPreviewImageView& other);
  PyramidPreviewImageView& operator=(const PyramidPreviewImageView& other);
  ~PyramidPreviewImageView() override;

  // No precondition: an unbound view yields a null pixel pointer, which must not be read.
  PreviewRunIterator<T> begin() override;
  PreviewRunIterator<const T> begin() const override;
  PreviewRunIterator<T> end() override;
  PreviewRunIterator<const T> end() const override;

  void assignGeometry(const LevelGeometry& other) override;
  void configure(vigra::Diff2D refSize, vigra::Diff2D origin, vigra::Diff2D window,
                 vigra::Diff2D levelSize, IntRect borderRect, IntRect wrapRect,
                 vigra::Diff2D sampleRadius, int flags) override;

  // The views of neighbouring tiles share their sources' pixels, and a view's border
  // entries lie in its neighbours' windows. A view owns the coordinates from the element of
  // its first sample up to that of the sample one past its window, and its border only on
  // the sides where its window ends with the source's: tiles whose windows partition the
  // source's window write every position exactly once.
  IntRect ownArea() const override;

  PyramidPreviewImage<T>* source() const { return source_; }

  // Binds an unbound view to its window in the source. A source smaller than the view's
  // tables is first resized to exactly their lengths (all its pixels become zero), which
  // must not happen while other threads use the source.
  void bindToSource();
  void releaseWindow();

 private:
  PyramidPreviewImage<T>* source_ = nullptr;  // not owned
};

extern template class PyramidPreviewImageView<HalfRgb>;
extern template class PyramidPreviewImageView<FloatRgb>;
extern template class PyramidPreviewImageView<float>;
extern template class PyramidPreviewImageView<MaskValue>;

}  // namespace orx
