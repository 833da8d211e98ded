/*
 * Implements a preview level that keeps its pixels in a LevelBuffer and addresses them through
 * LevelGeometry tables. Each placement change (configure, assignGeometry, copy assignment) first
 * records whether reference size, window and level size stay the same, then changes the geometry,
 * then lets fitBuffer keep or reallocate the buffer from requiredBufferSize. The run iterators
 * pair the geometry's run lists with the buffer pointer and width, and locate turns level
 * coordinates into buffer traversers through indexPosition.
 */
#include "pyramid/PyramidPreviewImage.h"

namespace orx {

template <class T>
PyramidPreviewImage<T>::PyramidPreviewImage(PyramidPreviewImage&& other) noexcept
    : LevelBuffer<T>(std::move(other)), LevelGeometry(other) {}

template <class T>
PyramidPreviewImage<T>& PyramidPreviewImage<T>::operator=(const PyramidPreviewImage& other) {
  if (&other == this) return *this;
  // Compared before copyGeometry, after which the three sizes always match.
  const bool unchanged = samePlacementSizes(other);
  copyGeometry(other);
  fitBuffer(unchanged);
  return *this;
}

template <class T>
PreviewRunIterator<T> PyramidPreviewImage<T>::begin() {
  vigra_precondition(this->data() != nullptr,
                     "PyramidPreviewImage::begin(): the level holds no pixels; "
                     "the caller must place it first.");
  // The buffer width serves as the row stride.
  return {xRuns.begin(), yRuns.begin(), this->data(), this->width()};
}

template <class T>
PreviewRunIterator<const T> PyramidPreviewImage<T>::begin() const {
  vigra_precondition(this->data() != nullptr,
                     "PyramidPreviewImage::begin(): the level holds no pixels; "
                     "the caller must place it first.");
  return {xRuns.begin(), yRuns.begin(), this->data(), this->width()};
}

template <class T>
PreviewRunIterator<T> PyramidPreviewImage<T>::end() {
  vigra_precondition(this->data() != nullptr,
                     "PyramidPreviewImage::end(): the level holds no pixels; "
                     "the caller must place it first.");
  return {xRuns.end(), yRuns.end(), this->data(), this->width()};
}

template <class T>
PreviewRunIterator<const T> PyramidPreviewImage<T>::end() const {
  vigra_precondition(this->data() != nullptr,
                     "PyramidPreviewImage::end(): the level holds no pixels; "
                     "the caller must place it first.");
  return {xRuns.end(), yRuns.end(), this->data(), this->width()};
}

template <class T>
typename PyramidPreviewImage<T>::traverser PyramidPreviewImage<T>::upperLeftOf(
    const LevelGeometry& other) {
  // other must have non-empty tables. Example: this xIndex runs 20 to 39 and other.xIndex[0] is
  // 25, so the traverser lands on buffer column 5.
  return locate(other.xIndex[0], other.yIndex[0]);
}

template <class T>
typename PyramidPreviewImage<T>::const_traverser PyramidPreviewImage<T>::upperLeftOf(
    const LevelGeometry& other) const {
  return locate(other.xIndex[0], other.yIndex[0]);
}

template <class T>
typename PyramidPreviewImage<T>::traverser PyramidPreviewImage<T>::lowerRightOf(
    const LevelGeometry& other) {
  return locate(other.xIndex.back(), other.yIndex.back());
}

template <class T>
typename PyramidPreviewImage<T>::const_traverser PyramidPreviewImage<T>::lowerRightOf(
    const LevelGeometry& other) const {
  return locate(other.xIndex.back(), other.yIndex.back());
}

template <class T>
void PyramidPreviewImage<T>::assignGeometry(const LevelGeometry& other) {
  const bool unchanged = samePlacementSizes(other);
  copyGeometry(other);
  fitBuffer(unchanged);
}

template <class T>
void PyramidPreviewImage<T>::configure(vigra::Diff2D refSize, vigra::Diff2D origin,
                                       vigra::Diff2D window, vigra::Diff2D levelSize,
                                       IntRect borderRect, IntRect wrapRect,
                                       vigra::Diff2D sampleRadius, int flags) {
  // The origin is left out, so a scroll counts as unchanged; the sizes are read before
  // buildIndexTables overwrites them, and if that call throws, fitBuffer never runs and the buffer
  // stays.
  const bool unchanged =
      refSize == this->refSize && window == this->window && levelSize == this->levelSize;
  buildIndexTables(refSize, origin, window, levelSize, borderRect, wrapRect, sampleRadius, flags);
  fitBuffer(unchanged);
}

template <class T>
IntRect PyramidPreviewImage<T>::ownArea() const {
  // Table lengths, border entries included.
  return {0, 0, int(xIndex.size()), int(yIndex.size())};
}

template <class T>
void PyramidPreviewImage<T>::resizeBuffer(vigra::Diff2D size) {
  if (size.x != this->width() || size.y != this->height()) this->resize(size.x, size.y);
}

template <class T>
typename PyramidPreviewImage<T>::traverser PyramidPreviewImage<T>::locate(int x, int y) {
  const vigra::Diff2D position = indexPosition(x, y);
  // Example: xIndex 10, 11, 13 and x = 12 give column 2; rows are found the same way.
  return this->upperLeft() + position;
}

template <class T>
typename PyramidPreviewImage<T>::const_traverser PyramidPreviewImage<T>::locate(int x,
                                                                                int y) const {
  const vigra::Diff2D position = indexPosition(x, y);
  return this->upperLeft() + position;
}

// Scrolling keeps the sizes and so the buffer. A changed wrap rectangle alone (the 360 Pano
// switch) also keeps them but may need more columns: then the buffer is reallocated too.
template <class T>
void PyramidPreviewImage<T>::fitBuffer(bool unchanged) {
  const vigra::Diff2D need = requiredBufferSize();
  // Unchanged sizes still reallocate when the tables outgrow the buffer, and then to exactly the
  // needed size. Example: need (12, 8), buffer (10, 10): the width is short, so the buffer becomes
  // 12 by 8.
  if (!unchanged || need.x > this->width() || need.y > this->height()) resizeBuffer(need);
}

template <class T>
bool PyramidPreviewImage<T>::samePlacementSizes(const LevelGeometry& other) const {
  return other.refSize == refSize && other.window == window && other.levelSize == levelSize;
}

// Only these pixel types get code for the members defined in this file.
template class PyramidPreviewImage<HalfRgb>;
template class PyramidPreviewImage<FloatRgb>;
template class PyramidPreviewImage<IntRgb>;
template class PyramidPreviewImage<int>;
template class PyramidPreviewImage<float>;
template class PyramidPreviewImage<double>;
template class PyramidPreviewImage<MaskValue>;

}  // namespace orx
