#include "ResampleIndexIterator.h"

namespace orx {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// A few single sample steps cover levels at or near the reference size; far coarser levels
// (many samples per coordinate) jump straight to the sample.
constexpr int sampleStepsBeforeJump = 4;

}  // namespace

ResampleIndexIterator::ResampleIndexIterator(int sample, int levelExtent, int refExtent,
                                             int sampleRadius)
    : coordinate(0),
      radius(sampleRadius),
      offset(0),
      base(0),
      quotient(levelExtent / refExtent),
      remainder(levelExtent % refExtent),
      denominator(refExtent),
      accumulator(refExtent),
      position(0) {
  moveToSample(sample);
  coordinate = base;
}

std::int64_t ResampleIndexIterator::levelSize() const {
  return std::int64_t(quotient) * denominator + remainder;
}

// The state that stepping sample by sample from any other sample reaches, computed at once
// so that coarse levels (thousands of samples per coordinate) cost no more than fine ones.
// i * L = base * R + (R - accumulator) with the accumulator in 1 .. R.
void ResampleIndexIterator::moveToSample(std::int64_t sample) {
  const std::int64_t product = sample * levelSize();
  const std::int64_t b = floorDiv(product, denominator);
  base = int(b);
  accumulator = int(denominator - (product - b * denominator));
}

void ResampleIndexIterator::nextSample() {
  base += quotient;
  accumulator -= remainder;
  if (accumulator < 1) {
    accumulator += denominator;
    base += 1;
  }
}

void ResampleIndexIterator::previousSample() {
  base -= quotient;
  accumulator += remainder;
  if (accumulator > denominator) {
    accumulator -= denominator;
    base -= 1;
  }
}

ResampleIndexIterator& ResampleIndexIterator::operator++() {
  ++offset;
  ++position;
  if (offset > radius) {
    // On to the first sample whose base lies beyond the current coordinate.
    for (int i = 0; i < sampleStepsBeforeJump && base <= coordinate; ++i) nextSample();
    if (base <= coordinate)
      moveToSample(ceilDiv((std::int64_t(coordinate) + 1) * denominator, levelSize()));
    offset = coordinate - base + 1;
    if (offset < -radius) offset = -radius;
  }
  coordinate = base + offset;
  return *this;
}

ResampleIndexIterator& ResampleIndexIterator::operator--() {
  --offset;
  --position;
  if (offset < -radius) {
    // Back to the last sample whose base lies below the current coordinate.
    for (int i = 0; i < sampleStepsBeforeJump && base >= coordinate; ++i) previousSample();
    if (base >= coordinate)
      moveToSample(ceilDiv(std::int64_t(coordinate) * denominator, levelSize()) - 1);
    offset = coordinate - base - 1;
    if (offset > radius) offset = radius;
  }
  coordinate = base + offset;
  return *this;
}

void ResampleIndexIterator::advance(std::int64_t n) {
  for (; n > 0; --n) ++*this;
  for (; n < 0; ++n) --*this;
}

int ResampleIndexIterator::walkBack(int n, int bound) {
  int count = 0;
  while (count > n && coordinate > bound) {
    --*this;
    --count;
  }
  return coordinate < bound && count < 0 ? count + 1 : count;
}

int ResampleIndexIterator::walkForward(int n, int limit) {
  int count = 0;
  while (count < n && coordinate < limit) {
    ++*this;
    ++count;
  }
  return coordinate > limit && count > 0 ? count - 1 : count;
}

}  // namespace orx
