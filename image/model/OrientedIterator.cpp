#include "image/model/OrientedIterator.h"

namespace {

// Rounds toward minus infinity, so that a phase below 0 carries forward and one at or above
// the period carries back.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

orx::detail::strided_iterator::strided_iterator(int position, int stride, int fraction, int period,
                                                int phase)
    : iterator_adaptor_(boost::counting_iterator<int>(position)), stride(stride),
      fraction(fraction), period(period), phase(phase) {}

void orx::detail::strided_iterator::advance(std::int64_t n) {
  if (fraction == 0 && phase >= 0 && phase < period) {  // whole steps: the phase never carries
    base_reference() = boost::counting_iterator<int>(
        int(std::int64_t(this->position()) + std::int64_t(stride) * n));
    return;
  }
  const std::int64_t position = std::int64_t(this->position()) + std::int64_t(stride) * n;
  const std::int64_t rawPhase = std::int64_t(phase) - std::int64_t(fraction) * n;
  const std::int64_t carry = floorDivide(rawPhase, period);
  phase = int(rawPhase - carry * period);
  base_reference() = boost::counting_iterator<int>(int(position - carry));
}

std::int64_t orx::detail::strided_iterator::distance_to(const strided_iterator& other) const {
  return stridedDistance(*this, other);
}

bool orx::detail::strided_iterator::equal(const strided_iterator& other) const {
  return position() == other.position() && phase == other.phase;
}

// Estimates the step count from the positions, moves b back by the estimate and counts the
// few steps that remain. The estimate is exact for walks whose step is whole.
std::int64_t orx::stridedDistance(const detail::strided_iterator& a,
                                  const detail::strided_iterator& b) {
  const std::int64_t advancePerPeriod = std::int64_t(a.stride) * a.period + a.fraction;
  if (advancePerPeriod == 0) return 0;
  const std::int64_t estimate =
      (std::int64_t(b.position()) - a.position()) * a.period / advancePerPeriod;
  detail::strided_iterator moved = b;
  moved -= estimate;
  std::int64_t steps = -estimate;
  const bool pastA = a.position() < moved.position() ||
                     (a.position() == moved.position() && a.phase > moved.phase);
  const int direction = pastA ? -1 : 1;
  while (moved.position() != a.position() || moved.phase != a.phase) {
    moved += direction;
    steps += direction;
  }
  return -steps;
}
