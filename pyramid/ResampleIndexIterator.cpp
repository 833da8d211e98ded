#include "pyramid/ResampleIndexIterator.h"

namespace orx {

namespace {

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) { return -floorDiv(-a, b); }

// Single sample steps cover levels at or near the reference size; far coarser levels (many
// samples per coordinate) jump straight to the sample.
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

inline std::int64_t ResampleIndexIterator::levelSize() const {
  return std::int64_t(quotient) * denominator + remainder;
}

inline int ResampleIndexIterator::stepsBeforeJump() const {
  const bool manySamples =
      quotient == 0 && std::int64_t(remainder) * sampleStepsBeforeJump < denominator;
  return manySamples ? 0 : sampleStepsBeforeJump;
}

// The state that stepping sample by sample from any other sample reaches, computed at once
// so that coarse levels (thousands of samples per coordinate) cost no more than fine ones.
// i * L = base * R + (R - accumulator) with the accumulator in 1 .. R.
void ResampleIndexIterator::moveToSample(std::int64_t sample) {
  moveToSample(sample, floorDiv(sample * levelSize(), denominator));
}

// The same when the sample's base is known already.
void ResampleIndexIterator::moveToSample(std::int64_t sample, std::int64_t sampleBase) {
  base = int(sampleBase);
  accumulator = int(denominator - (sample * levelSize() - sampleBase * denominator));
}

inline void ResampleIndexIterator::nextSample() {
  base += quotient;
  accumulator -= remainder;
  if (accumulator < 1) {
    accumulator += denominator;
    base += 1;
  }
}

inline void ResampleIndexIterator::previousSample() {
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
    for (int i = stepsBeforeJump(); i > 0 && base <= coordinate; --i) nextSample();
    // A level no larger than the reference moves by at most one per sample, so the first
    // sample beyond the coordinate lies on the next one.
    if (base <= coordinate) {
      const std::int64_t sample =
          ceilDiv((std::int64_t(coordinate) + 1) * denominator, levelSize());
      if (quotient == 0)
        moveToSample(sample, std::int64_t(coordinate) + 1);
      else
        moveToSample(sample);
    }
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
    for (int i = stepsBeforeJump(); i > 0 && base >= coordinate; --i) previousSample();
    if (base >= coordinate) {
      const std::int64_t sample = ceilDiv(std::int64_t(coordinate) * denominator, levelSize()) - 1;
      if (quotient == 0)
        moveToSample(sample, std::int64_t(coordinate) - 1);
      else
        moveToSample(sample);
    }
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
