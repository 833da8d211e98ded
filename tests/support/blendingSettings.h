// Checks that two blending snapshots hold the same numbers and table cells, bit for bit.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RenderSettings.h"

namespace orxtest {

// Two null tables count as equal, and one null against one non-null fails. The ASSERT returns from
// this helper only, so the calling test goes on. Cells are compared with ASSERT so that the first
// differing cell ends the loop with a single message.
inline void expectTablesEqual(const std::shared_ptr<const orx::CellTable>& a,
                              const std::shared_ptr<const orx::CellTable>& b,
                              const std::string& what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  if (!a) return;
  EXPECT_EQ(a->lower, b->lower) << what;
  EXPECT_EQ(a->upper, b->upper) << what;
  ASSERT_EQ(a->cells.size(), b->cells.size()) << what;
  for (std::size_t i = 0; i < a->cells.size(); ++i)
    ASSERT_EQ(a->cells[i], b->cells[i]) << what << " cell " << i;
}

// Rows are compared in order, so a reordered list fails. Each row's label is passed down, so a
// failing weights table names its row.
inline void expectRowsEqual(const std::vector<orx::ExposeRow>& panel,
                            const std::vector<orx::ExposeRow>& computed, const std::string& what) {
  ASSERT_EQ(panel.size(), computed.size()) << what;
  for (std::size_t i = 0; i < panel.size(); ++i) {
    const std::string row = what + " row " + std::to_string(i);
    EXPECT_EQ(panel[i].image, computed[i].image) << row;
    EXPECT_EQ(panel[i].included, computed[i].included) << row;
    EXPECT_EQ(panel[i].relativeEv, computed[i].relativeEv) << row;
    EXPECT_EQ(panel[i].wbReference, computed[i].wbReference) << row;
    for (int c = 0; c < 3; ++c) EXPECT_EQ(panel[i].wbOffsets[c], computed[i].wbOffsets[c]) << row;
    expectTablesEqual(panel[i].weights, computed[i].weights, row + " weights");
  }
}

// The scalar settings are compared first. Each row's three channels are then checked, and the row
// count is asserted before rows are indexed.
inline void expectSeparationEqual(const orx::SeparationSettings& panel,
                                  const orx::SeparationSettings& computed) {
  EXPECT_EQ(panel.autoExposure, computed.autoExposure);
  EXPECT_EQ(panel.mask, computed.mask);
  EXPECT_EQ(panel.transitionRange, computed.transitionRange);
  EXPECT_EQ(panel.anchorOpacity, computed.anchorOpacity);
  EXPECT_EQ(panel.noiseSuppression, computed.noiseSuppression);
  EXPECT_EQ(panel.maxResponse, computed.maxResponse);
  ASSERT_EQ(panel.rows.size(), computed.rows.size());
  for (std::size_t i = 0; i < panel.rows.size(); ++i) {
    const orx::SeparationRow& p = panel.rows[i];
    const orx::SeparationRow& m = computed.rows[i];
    const std::string row = "separation row " + std::to_string(i);
    EXPECT_EQ(p.image, m.image) << row;
    EXPECT_EQ(p.included, m.included) << row;
    EXPECT_EQ(p.selected, m.selected) << row;
    EXPECT_EQ(p.anchor, m.anchor) << row;
    EXPECT_EQ(p.relativeEv, m.relativeEv) << row;
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(p.limits[c], m.limits[c]) << row << " channel " << c;
      EXPECT_EQ(p.channelOffsets[c], m.channelOffsets[c]) << row << " channel " << c;
      EXPECT_EQ(p.wbOffsets[c], m.wbOffsets[c]) << row << " channel " << c;
      expectTablesEqual(p.matching[c], m.matching[c], row + " matching " + std::to_string(c));
    }
  }
}

}  // namespace orxtest
