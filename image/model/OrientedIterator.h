// One-dimensional position walks that the oriented image iterators are made of: a stored column
// or row index moved forward or backward by a rational step, so that one pixel iterator type
// serves every Exif orientation and every resampling grid.
#pragma once
#include <boost/iterator/counting_iterator.hpp>
#include <boost/iterator/iterator_adaptor.hpp>
#include <boost/iterator/reverse_iterator.hpp>

#include <cstdint>
#include <memory>
#include <typeinfo>

namespace orx {

namespace detail {

// A walk that advances by stride + fraction / period per step: the whole part moves the
// position at once, the fraction counts `phase` down by `fraction` and carries one more
// position whenever it falls below 0. Between operations 0 <= phase < period, and period >= 1.
// Two places are equal when position and phase agree.
class strided_iterator
    : public boost::iterator_adaptor<strided_iterator, boost::counting_iterator<int>, int,
                                     boost::random_access_traversal_tag, const int&,
                                     std::int64_t> {
 public:
  strided_iterator() = default;
  strided_iterator(int position, int stride, int fraction, int period, int phase);

  int position() const { return *base(); }

  int stride = 1;
  int fraction = 0;
  int period = 1;
  int phase = 0;

 private:
  friend class boost::iterator_core_access;

  const int& dereference() const { return *base(); }
  void increment() { advance(1); }
  void decrement() { advance(-1); }
  void advance(std::int64_t n);
  std::int64_t distance_to(const strided_iterator& other) const;
  bool equal(const strided_iterator& other) const;
};

}  // namespace detail

// Steps from walk a to walk b (b minus a). Both must lie on one sequence: same stride, fraction
// and period, b reachable from a. A walk that never moves (stride and fraction 0) has the same
// place after every step, so the distance between any two of its places is 0.
std::int64_t stridedDistance(const detail::strided_iterator& a, const detail::strided_iterator& b);

// The polymorphic axis iterator: a stored column or row index that the image iterators step
// without knowing its kind. difference() and equal() accept only an iterator of the same kind
// and raise std::bad_cast for another.
class OrientedIterator {
 public:
  virtual ~OrientedIterator() = default;

  // The current stored coordinate (column or row index).
  virtual const int& operator*() const = 0;
  // Moves by n steps; negative n moves back.
  virtual OrientedIterator& advance(std::int64_t n) = 0;
  // Steps from `other` to this iterator (this minus other).
  virtual std::int64_t difference(const OrientedIterator& other) const = 0;
  virtual void increment() = 0;
  virtual void decrement() = 0;
  virtual bool equal(const OrientedIterator& other) const = 0;
  // An independent copy of the same kind.
  virtual std::unique_ptr<OrientedIterator> clone() const = 0;

 protected:
  OrientedIterator() = default;
  OrientedIterator(const OrientedIterator&) = default;
  OrientedIterator& operator=(const OrientedIterator&) = default;
};

// An OrientedIterator over a boost walk: detail::strided_iterator steps forward, its
// boost::reverse_iterator backward. The reverse walk is read at the position of its underlying
// walk directly, unlike the standard library's reverse iterators, without a shift by one; both
// kinds read through base().
template <class Walk>
class WalkIterator : public OrientedIterator, public Walk {
 public:
  explicit WalkIterator(const detail::strided_iterator& walk) : Walk(walk) {}

  const int& operator*() const override { return *this->base(); }
  OrientedIterator& advance(std::int64_t n) override {
    walk() += n;
    return *this;
  }
  std::int64_t difference(const OrientedIterator& other) const override {
    return walk() - dynamic_cast<const WalkIterator&>(other).walk();
  }
  void increment() override { ++walk(); }
  void decrement() override { --walk(); }
  bool equal(const OrientedIterator& other) const override {
    return walk() == dynamic_cast<const WalkIterator&>(other).walk();
  }
  std::unique_ptr<OrientedIterator> clone() const override {
    return std::make_unique<WalkIterator>(*this);
  }

 private:
  Walk& walk() { return *this; }
  const Walk& walk() const { return *this; }
};

// Walks a strided sequence forward.
using StridedIterator = WalkIterator<detail::strided_iterator>;
// Walks a strided sequence backward.
using ReverseIterator = WalkIterator<boost::reverse_iterator<detail::strided_iterator>>;

}  // namespace orx
