#include "toolkit/ProgressScope.h"

#include "toolkit/Progress.h"

#include <gtest/gtest.h>

#include <stdexcept>

// 4 units fill in 4 ticks of a quarter; 40 units in 10 ticks of 4 steps each, so 8 steps
// make 0.2. Leaving the scope, also by an exception, empties the bar.
TEST(ProgressScope, StartsStepsAndFinishesTheSharedBar) {
  orx::Progress* bar = orx::Progress::instance();
  {
    orx::ProgressScope scope(4);
    EXPECT_EQ(bar->value(), 0.f);
    scope.step();
    EXPECT_NEAR(bar->value(), 0.25f, 1e-6);
  }
  EXPECT_EQ(bar->value(), 0.f);
  try {
    orx::ProgressScope scope(40);
    for (int i = 0; i < 8; ++i) scope.step();
    EXPECT_NEAR(bar->value(), 0.2f, 1e-6);
    throw std::runtime_error("failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(bar->value(), 0.f);
}
