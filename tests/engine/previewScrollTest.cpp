// The arithmetic of a preview move: which road, which strips, their copy flags and the
// progress units, for a 584 x 384 window in 128 x 128 tiles.
#include <gtest/gtest.h>

#include "engine/render/previewScroll.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using vigra::Diff2D;

const Diff2D full(4000, 3000), window(584, 384);

orx::PreviewGeometry at(int x, int y, Diff2D ref = full, Diff2D size = window) {
  return {full, ref, Diff2D(x, y), size};
}

std::string sides(const orx::CopySides& s) {
  return std::string(s.left ? "L" : "-") + (s.top ? "T" : "-") + (s.right ? "R" : "-") +
         (s.bottom ? "B" : "-");
}

}  // namespace

// Held region at (100, 100) unless the row says otherwise.
TEST(PreviewScroll, MovesAndTheirStrips) {
  const struct {
    const char* name;
    orx::PreviewGeometry held, shown;
    bool reuse;
    Diff2D columnsOrigin, columnsSize, rowsOrigin, rowsSize;
    const char *columnsSides, *rowsSides;
    bool topDown, leftToRight;
    int tiles;
  } rows[] = {
      // The new columns at the right, the full height: ceil(384 / 128) = 3 tiles.
      {"right 50", at(100, 100), at(150, 100), true, {684, 100}, {50, 384}, {150, 484}, {534, 0},
       "L---", "-TR-", true, true, 3},
      // The new rows at the top, the full width: 1 x ceil(584 / 128) = 5 tiles.
      {"up 30", at(100, 100), at(100, 70), true, {684, 70}, {0, 384}, {100, 70}, {584, 30},
       "L---", "---B", false, true, 5},
      // The rows only over the 564 columns of the overlap; 3 + 5 tiles.
      {"right 20, up 15", at(100, 100), at(120, 85), true, {684, 85}, {20, 384}, {120, 85},
       {564, 15}, "L---", "--RB", false, true, 8},
      {"left 40, down 30", at(100, 100), at(60, 130), true, {60, 130}, {40, 384}, {100, 484},
       {544, 30}, "--R-", "LT--", true, false, 8},
      {"no move", at(100, 100), at(100, 100), true, {684, 100}, {0, 384}, {100, 484}, {584, 0},
       "L---", "-T--", true, true, 0},
      // Everything else renders the whole window: 3 x 5 tiles.
      {"edge to edge", at(100, 100), at(684, 100), false, {}, {}, {}, {}, "----", "----", true,
       true, 15},
      {"zoom", at(100, 100, Diff2D(2000, 1500)), at(100, 100), false, {}, {}, {}, {}, "----",
       "----", true, true, 15},
      {"resize", at(100, 100, full, Diff2D(500, 384)), at(100, 100), false, {}, {}, {}, {},
       "----", "----", true, true, 15},
      {"nothing held", at(100, 100, full, Diff2D(0, 0)), at(100, 100), false, {}, {}, {}, {},
       "----", "----", true, true, 15},
      {"nothing shown", at(100, 100), at(100, 100, full, Diff2D(584, 0)), false, {}, {}, {}, {},
       "----", "----", true, true, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const orx::PreviewScrollPlan plan = orx::planPreviewScroll(r.held, r.shown, 128, 128);
    EXPECT_EQ(plan.reuse, r.reuse);
    EXPECT_EQ(plan.tiles, r.tiles);
    if (!r.reuse) continue;
    EXPECT_EQ(plan.columns.origin, r.columnsOrigin);
    EXPECT_EQ(plan.columns.size, r.columnsSize);
    EXPECT_EQ(plan.rows.origin, r.rowsOrigin);
    EXPECT_EQ(plan.rows.size, r.rowsSize);
    EXPECT_EQ(sides(plan.columnsSides), r.columnsSides);
    EXPECT_EQ(sides(plan.rowsSides), r.rowsSides);
    EXPECT_EQ(plan.rowsTopDown, r.topDown);
    EXPECT_EQ(plan.columnsLeftToRight, r.leftToRight);
  }
}

// The overlap, and the strips cover the shown window exactly once.
TEST(PreviewScroll, OverlapAndStripsTileTheShownWindow) {
  for (const Diff2D& move : {Diff2D(37, -5), Diff2D(-300, 200), Diff2D(0, 383), Diff2D(-583, 0)}) {
    SCOPED_TRACE(::testing::Message() << move.x << ", " << move.y);
    const orx::PreviewGeometry held = at(1000, 1000), shown = at(1000 + move.x, 1000 + move.y);
    const orx::PreviewScrollPlan plan = orx::planPreviewScroll(held, shown, 128, 128);
    ASSERT_TRUE(plan.reuse);
    std::vector<int> covered(std::size_t(window.x * window.y), 0);
    for (const orx::PreviewRegion& region : {plan.overlap, plan.columns, plan.rows})
      for (int y = 0; y < region.size.y; ++y)
        for (int x = 0; x < region.size.x; ++x) {
          const Diff2D p = region.origin + Diff2D(x, y) - shown.origin;
          ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < window.x && p.y < window.y);
          ++covered[std::size_t(p.y * window.x + p.x)];
        }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), window.x * window.y);
  }
}
