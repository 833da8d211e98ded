// The pixel buffer under every pyramid level: vigra's BasicImage interface (row table,
// traversers, zero-filling resize, its preconditions, whose texts name this class and what
// the caller got wrong), but with buffer fields a derived view may point into another
// level's buffer.
#pragma once
#include "pyramid/zeroedPages.h"

#include <vigra/basicimage.hxx>
#include <vigra/diff2d.hxx>
#include <vigra/error.hxx>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace orx {

// Copies `count` pixels at once: every level pixel type is plain bytes.
template <class T>
void copyPixels(const T* from, std::size_t count, T* to) {
  std::memcpy(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
}

// Pixels are stored row-major; row y starts at lines_[y]. An owning buffer keeps its pixels
// in `storage_` with rows `width` apart; a window (set by a derived view) points into the
// pixels of another buffer, with that buffer's row distance.
template <class T>
class LevelBuffer {
 public:
  using value_type = T;
  using PixelType = T;
  using traverser = vigra::BasicImageIterator<T, T**>;
  using const_traverser = vigra::ConstBasicImageIterator<T, T**>;

  LevelBuffer() = default;
  // Copies size and pixels; a copy of a window owns a dense copy of the window's pixels.
  LevelBuffer(const LevelBuffer& other) {
    if (!other.data_) {
      setLines(nullptr, other.width_, other.height_, other.width_);
      return;
    }
    allocate(other.width_, other.height_);
    for (int y = 0; y < height_; ++y) copyPixels(other.rowBegin(y), width_, lines_[y]);
  }
  LevelBuffer(LevelBuffer&& other) noexcept
      : storage_(std::move(other.storage_)),
        lines_(std::move(other.lines_)),
        data_(std::exchange(other.data_, nullptr)),
        width_(std::exchange(other.width_, 0)),
        height_(std::exchange(other.height_, 0)),
        stride_(std::exchange(other.stride_, 0)) {}
  LevelBuffer& operator=(const LevelBuffer&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  vigra::Size2D size() const { return vigra::Size2D(width_, height_); }
  bool isInside(vigra::Diff2D d) const {
    return d.x >= 0 && d.y >= 0 && d.x < width_ && d.y < height_;
  }

  T& operator()(int x, int y) { return lines_[y][x]; }
  const T& operator()(int x, int y) const { return lines_[y][x]; }
  T& operator[](vigra::Diff2D d) { return lines_[d.y][d.x]; }
  const T& operator[](vigra::Diff2D d) const { return lines_[d.y][d.x]; }
  T* operator[](int y) { return lines_[y]; }
  const T* operator[](int y) const { return lines_[y]; }
  T* rowBegin(int y) { return lines_[y]; }
  const T* rowBegin(int y) const { return lines_[y]; }
  T* rowEnd(int y) { return lines_[y] + width_; }
  const T* rowEnd(int y) const { return lines_[y] + width_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  int stride() const { return stride_; }  // pixels from one row to the next

  traverser upperLeft() {
    vigra_precondition(data_ != nullptr, "LevelBuffer::upperLeft(): the level holds no pixels; "
                                         "the caller must place it first.");
    return traverser(lines_.data());
  }
  const_traverser upperLeft() const {
    vigra_precondition(data_ != nullptr, "LevelBuffer::upperLeft(): the level holds no pixels; "
                                         "the caller must place it first.");
    return const_traverser(const_cast<T**>(lines_.data()));
  }
  traverser lowerRight() {
    vigra_precondition(data_ != nullptr, "LevelBuffer::lowerRight(): the level holds no pixels; "
                                         "the caller must place it first.");
    return upperLeft() + size();
  }
  const_traverser lowerRight() const {
    vigra_precondition(data_ != nullptr, "LevelBuffer::lowerRight(): the level holds no pixels; "
                                         "the caller must place it first.");
    return upperLeft() + size();
  }

  // Allocates width x height zero pixels (always, also for an equal size). A size with no
  // pixels leaves no buffer but keeps the two extents, as vigra's resize does.
  void resize(int width, int height) {
    vigra_precondition(width >= 0 && height >= 0,
                       "LevelBuffer::resize(): the caller asked for a negative width or height.");
    storage_.reset();
    if (std::size_t(width) * std::size_t(height) > 0)
      allocate(width, height);
    else
      setLines(nullptr, width, height, width);
  }

 protected:
  // Makes this buffer a window of width x height pixels into `source`, with its pixel (0, 0)
  // at the source's pixel `first`. The source must contain the whole window.
  void setWindow(LevelBuffer& source, vigra::Diff2D first, int width, int height) {
    storage_.reset();
    data_ = source.lines_[first.y] + first.x;
    width_ = width;
    height_ = height;
    stride_ = source.stride_;
    lines_.resize(std::size_t(height));
    for (int y = 0; y < height; ++y) lines_[y] = source.lines_[first.y + y] + first.x;
  }
  void clearWindow() {
    storage_.reset();
    setLines(nullptr, 0, 0, 0);
  }

 private:
  void setLines(T* first, int width, int height, int stride) {
    data_ = first;
    width_ = width;
    height_ = height;
    stride_ = stride;
    lines_.assign(first ? std::size_t(height) : 0, nullptr);
    for (int y = 0; first && y < height; ++y) lines_[y] = first + std::ptrdiff_t(y) * stride;
  }
  void allocate(int width, int height) {
    // One spare pixel past the end lets vector code load a whole last pixel in one go.
    // Zeroed memory: the zero of every pixel type here is all zero bytes, and large buffers
    // come as fresh pages that are not written until used.
    const std::size_t bytes = (std::size_t(width) * std::size_t(height) + 1) * sizeof(T);
    storage_ = std::unique_ptr<T, Free>(static_cast<T*>(allocateZeroed(bytes)), Free{bytes});
    if (!storage_) throw std::bad_alloc();
    setLines(storage_.get(), width, height, width);
  }

  struct Free {
    std::size_t bytes = 0;
    void operator()(T* p) const { freeZeroed(p, bytes); }
  };
  static_assert(std::is_trivially_destructible_v<T>, "level pixels are freed without destructors");
  std::unique_ptr<T, Free> storage_;
  std::vector<T*> lines_;
  T* data_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
};

}  // namespace orx
