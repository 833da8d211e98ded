#include "image/model/OrientedIterator.h"

#include <gtest/gtest.h>

#include <typeinfo>
#include <vector>

using orx::detail::strided_iterator;

namespace {

// Step 2 + 1/2 from phase 1: the first step leaves phase 0, the second borrows and carries
// one more column, so the walk visits 0, 2, 5, 7, 10.
const strided_iterator twoAndAHalf(0, 2, 1, 2, 1);

std::vector<int> visits(orx::OrientedIterator& it, int count) {
  std::vector<int> positions;
  for (int i = 0; i < count; ++i, it.increment()) positions.push_back(*it);
  return positions;
}

}  // namespace

TEST(StridedWalk, FractionalStepCarriesAndCountsBack) {
  orx::StridedIterator forward(twoAndAHalf);
  EXPECT_EQ(visits(forward, 5), (std::vector<int>{0, 2, 5, 7, 10}));

  orx::StridedIterator third(twoAndAHalf);
  third.advance(2);
  EXPECT_EQ(*third, 5);
  EXPECT_EQ(third.phase, 1);
  EXPECT_EQ(orx::stridedDistance(twoAndAHalf, third), 2);
  EXPECT_EQ(orx::stridedDistance(third, twoAndAHalf), -2);
  EXPECT_EQ(third.difference(orx::StridedIterator(twoAndAHalf)), 2);

  // Backward steps retrace the same places, phases included.
  third.decrement();
  EXPECT_EQ(*third, 2);
  third.advance(-1);
  EXPECT_TRUE(third.equal(orx::StridedIterator(twoAndAHalf)));

  // Same position, other phase: not the same place, and the distance tells them apart.
  orx::StridedIterator later(strided_iterator(5, 2, 1, 2, 0));
  EXPECT_FALSE(later.equal(orx::StridedIterator(strided_iterator(5, 2, 1, 2, 1))));
}

TEST(StridedWalk, LongAdvanceMatchesSingleSteps) {
  // Step 3/7 over thousands of steps: one advance lands where the single steps do.
  const strided_iterator start(4, 0, 3, 7, 2);
  orx::StridedIterator stepped(start);
  for (int i = 0; i < 5000; ++i) stepped.increment();
  orx::StridedIterator jumped(start);
  jumped.advance(5000);
  EXPECT_TRUE(jumped.equal(stepped));
  EXPECT_EQ(jumped.difference(orx::StridedIterator(start)), 5000);
  jumped.advance(-5000);
  EXPECT_TRUE(jumped.equal(orx::StridedIterator(start)));
}

TEST(StridedWalk, ReverseKindWalksTheSameSequenceBackward) {
  strided_iterator fifth = twoAndAHalf;
  fifth += 4;  // position 10
  orx::ReverseIterator backward(fifth);
  EXPECT_EQ(visits(backward, 5), (std::vector<int>{10, 7, 5, 2, 0}));

  // A whole-image axis of 4 columns from the last column: four steps end at -1, and the
  // distance from there to the end of the axis is 0.
  orx::ReverseIterator column(strided_iterator(3, 1, 0, 4, 0));
  const orx::ReverseIterator end(strided_iterator(-1, 1, 0, 4, 0));
  EXPECT_EQ(end.difference(column), 4);
  for (int i = 0; i < 4; ++i) column.increment();
  EXPECT_EQ(*column, -1);
  EXPECT_EQ(end.difference(column), 0);
  EXPECT_TRUE(column.equal(end));
  column.advance(-2);
  EXPECT_EQ(*column, 1);
}

TEST(StridedWalk, KindsDoNotMix) {
  const orx::StridedIterator forward(twoAndAHalf);
  const orx::ReverseIterator backward(twoAndAHalf);
  EXPECT_THROW(forward.difference(backward), std::bad_cast);
  EXPECT_THROW(backward.equal(forward), std::bad_cast);

  // Copies keep their kind.
  const std::unique_ptr<orx::OrientedIterator> copy = backward.clone();
  copy->increment();
  EXPECT_EQ(**copy, -3);
  EXPECT_EQ(*backward, 0);
  EXPECT_EQ(copy->difference(backward), 1);
}

TEST(StridedWalk, WalkThatNeverMovesHasNoDistance) {
  const strided_iterator still(3, 0, 0, 5, 0);
  strided_iterator moved = still;
  moved += 7;
  EXPECT_EQ(moved.position(), 3);
  EXPECT_EQ(orx::stridedDistance(still, moved), 0);
}
