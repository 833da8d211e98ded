// The walk over the level coordinates that one axis of a placed pyramid level stores: every
// coordinate within `radius` of the level coordinate of some reference sample.
#pragma once
#include <cstdint>

namespace orx {

// Reference sample i of an axis with level size L and reference size R lies at level
// coordinate b(i) = floor(i * L / R), for any integer i. The index sequence is the union of
// the intervals [b(i) - radius, b(i) + radius] in increasing order; the iterator walks it one
// element per step. L >= 1, R >= 1 and radius >= 0 are the caller's to keep.
class ResampleIndexIterator {
 public:
  // At the element b(sample); the elements b(sample) - radius .. b(sample) - 1 lie before it.
  ResampleIndexIterator(int sample, int levelExtent, int refExtent, int sampleRadius);

  ResampleIndexIterator& operator++();
  ResampleIndexIterator& operator--();
  // n forward steps for n > 0, -n backward steps for n < 0.
  void advance(std::int64_t n);
  // Steps back at most -n times (n <= 0) while the coordinate is above `bound`; returns the
  // steps taken (negative), one fewer when the last step jumped a gap below `bound`.
  int walkBack(int n, int bound);
  // Steps forward at most n times (n >= 0) while the coordinate is below `limit`; returns
  // the steps taken, one fewer when the last step jumped a gap past `limit`.
  int walkForward(int n, int limit);

  int coordinate;         // current element of the sequence (a level coordinate)
  int radius;             // level pixels kept on each side of a sample's coordinate
  int offset;             // coordinate - base, within -radius .. radius
  int base;               // b(i) of the current sample i
  int quotient;           // L / R
  int remainder;          // L mod R
  int denominator;        // R
  int accumulator;        // R - (i * L mod R), kept in 1 .. R
  std::int64_t position;  // steps taken: increments minus decrements

 private:
  std::int64_t levelSize() const;
  int stepsBeforeJump() const;
  void nextSample();
  void previousSample();
  void moveToSample(std::int64_t sample);
  void moveToSample(std::int64_t sample, std::int64_t sampleBase);
};

}  // namespace orx
