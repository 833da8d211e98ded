/*
 * Implements a level that owns no pixels and shows a window into a source level's buffer. Every
 * constructor, assignment and placement change drops any bound window, updates the geometry, then
 * calls bindToSource, which finds the view's first index entries in the source and binds a window
 * of the table size there. Run iterators use the source's row stride, and ownArea trims the
 * writable area at edges the view does not share with the source.
 */
#include "pyramid/PyramidPreviewImageView.h"

#include <algorithm>
#include <cstdint>

namespace orx {

template <class T>
PyramidPreviewImageView<T>::PyramidPreviewImageView(PyramidPreviewImage<T>& source)
    : source_(&source) {
  this->copyGeometry(source);
  bindToSource();
}

// The window is found again in the source, not copied.
template <class T>
PyramidPreviewImageView<T>::PyramidPreviewImageView(const PyramidPreviewImageView& other)
    : PyramidPreviewImage<T>(), source_(other.source_) {
  this->copyGeometry(other);
  bindToSource();
}

template <class T>
PyramidPreviewImageView<T>& PyramidPreviewImageView<T>::operator=(
    const PyramidPreviewImageView& other) {
  if (&other == this) return *this;
  // bindToSource returns early while a window is bound, so the old window is released first.
  releaseWindow();
  source_ = other.source_;
  this->copyGeometry(other);
  bindToSource();
  return *this;
}

template <class T>
PyramidPreviewImageView<T>::~PyramidPreviewImageView() {
  releaseWindow();
}

template <class T>
PreviewRunIterator<T> PyramidPreviewImageView<T>::begin() {
  // Without a source the stride is 0; unlike the image, no empty-buffer check is made here.
  return {this->xRuns.begin(), this->yRuns.begin(), this->data(), source_ ? source_->stride() : 0};
}

template <class T>
PreviewRunIterator<const T> PyramidPreviewImageView<T>::begin() const {
  return {this->xRuns.begin(), this->yRuns.begin(), this->data(), source_ ? source_->stride() : 0};
}

template <class T>
PreviewRunIterator<T> PyramidPreviewImageView<T>::end() {
  return {this->xRuns.end(), this->yRuns.end(), this->data(), source_ ? source_->stride() : 0};
}

template <class T>
PreviewRunIterator<const T> PyramidPreviewImageView<T>::end() const {
  return {this->xRuns.end(), this->yRuns.end(), this->data(), source_ ? source_->stride() : 0};
}

template <class T>
void PyramidPreviewImageView<T>::assignGeometry(const LevelGeometry& other) {
  releaseWindow();
  this->copyGeometry(other);
  bindToSource();
}

template <class T>
void PyramidPreviewImageView<T>::configure(vigra::Diff2D refSize, vigra::Diff2D origin,
                                           vigra::Diff2D window, vigra::Diff2D levelSize,
                                           IntRect borderRect, IntRect wrapRect,
                                           vigra::Diff2D sampleRadius, int flags) {
  releaseWindow();
  this->buildIndexTables(refSize, origin, window, levelSize, borderRect, wrapRect, sampleRadius,
                         flags);
  bindToSource();
}

template <class T>
void PyramidPreviewImageView<T>::bindToSource() {
  // Nothing is bound without a source holding pixels, while a window is already bound, or with an
  // empty table.
  if (!source_ || !source_->data() || this->data() || this->xIndex.empty() || this->yIndex.empty())
    return;
  const int width = int(this->xIndex.size());
  const int height = int(this->yIndex.size());
  // Growing the source reallocates it and zero-fills its pixels; its size becomes exactly the
  // view's table size on both axes.
  if (source_->width() < width || source_->height() < height)
    source_->resizeBuffer(vigra::Diff2D(width, height));
  // Tables that do not continue the source's, or a window outside the source's, would put
  // the window partly outside the source buffer: such a view stays unbound.
  const vigra::Diff2D first = source_->indexPosition(this->xIndex[0], this->yIndex[0]);
  // Example: source xIndex runs 10 to 29 and view xIndex 15 to 24: first.x is 5, and 5 + 10 fits a
  // source 20 columns wide.
  if (first.x + width > source_->width() || first.y + height > source_->height()) return;
  this->setWindow(*source_, first, width, height);
}

namespace {

// Table position of the first coordinate not below b(sample), the element where the window
// of a tile starting at `sample` begins.
int cutBefore(const IndexTable& table, int sample, int levelExtent, int refExtent) {
  // The product is taken in 64 bits so large samples cannot overflow. Example: sample 50, level
  // 100, reference 200 give b = 25; in a table 20, 21, ..., 40 that is position 5.
  const int b = int(std::int64_t(sample) * levelExtent / refExtent);
  return int(std::lower_bound(table.begin(), table.end(), b) - table.begin());
}

}  // namespace

template <class T>
IntRect PyramidPreviewImageView<T>::ownArea() const {
  IntRect area = PyramidPreviewImage<T>::ownArea();
  if (!source_ || this->xIndex.empty() || this->yIndex.empty()) return area;
  const PyramidPreviewImage<T>& s = *source_;
  const vigra::Diff2D end = this->origin + this->window;
  const vigra::Diff2D L = this->levelSize, R = this->refSize;
  // An edge shared with the source's window keeps its border entries; any other edge is cut where
  // the view's own window begins or ends.
  if (this->origin.x != s.origin.x) area.x0 = cutBefore(this->xIndex, this->origin.x, L.x, R.x);
  if (this->origin.y != s.origin.y) area.y0 = cutBefore(this->yIndex, this->origin.y, L.y, R.y);
  if (end.x != s.origin.x + s.window.x) area.x1 = cutBefore(this->xIndex, end.x, L.x, R.x);
  if (end.y != s.origin.y + s.window.y) area.y1 = cutBefore(this->yIndex, end.y, L.y, R.y);
  return area;
}

template <class T>
void PyramidPreviewImageView<T>::releaseWindow() {
  // Clearing only a bound window lets the destructor and rebinding run on an unbound view.
  if (this->data()) this->clearWindow();
}

template class PyramidPreviewImageView<HalfRgb>;
template class PyramidPreviewImageView<FloatRgb>;
template class PyramidPreviewImageView<float>;
template class PyramidPreviewImageView<MaskValue>;

}  // namespace orx
