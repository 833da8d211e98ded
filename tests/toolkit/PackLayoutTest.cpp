// Pack layout through the wrapped classes: every wrapped group packs, every wrapped widget
// re-packs its parent.
#include "toolkit/PackLayout.h"

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Scroll.h"
#include "toolkit/Orx_Tabs.h"
#include "toolkit/Orx_Tile.h"
#include "toolkit/Orx_Value_Output.h"
#include "toolkit/Orx_Window.h"

#include <gtest/gtest.h>

namespace {

using Group = Orx_Group;
using Box = Orx_Box;

struct Rect {
  int x, y, w, h;
  bool operator==(const Rect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream& operator<<(std::ostream& s, const Rect& r) {
  return s << r.x << "," << r.y << " " << r.w << "x" << r.h;
}
Rect rect(const Fl_Widget* w) { return {w->x(), w->y(), w->w(), w->h()}; }

Group* packingGroup(int x, int y, int direction, int start, int end, int spacing) {
  Group* g = new Group(x, y, 10, 10);
  g->direction = direction;
  g->start_margin = start;
  g->end_margin = end;
  g->spacing = spacing;
  return g;
}

}  // namespace

// The worked example: x 100, start margin 10, end margin 5, spacing 4; A 50 wide, B hidden,
// C 30 wide. A goes to 110 and p to 164; B and C to 164, p to 198; minus the spacing 194,
// plus the end margin 199: width 99, height the larger of A and C.
TEST(PackLayout, HorizontalWorkedExample) {
  Group* g = packingGroup(100, 20, 2, 10, 5, 4);
  Box* a = new Box(0, 0, 50, 12);
  Box* b = new Box(0, 0, 40, 30);
  Box* c = new Box(0, 0, 30, 17);
  g->end();
  b->hide();
  g->layout();
  EXPECT_EQ(rect(a), (Rect{110, 20, 50, 12}));
  EXPECT_EQ(rect(b), (Rect{164, 20, 40, 30}));
  EXPECT_EQ(rect(c), (Rect{164, 20, 30, 17}));
  EXPECT_EQ(rect(g), (Rect{100, 20, 99, 17}));
  delete g;
}

// Vertical: y 50, start 3, end 2, spacing 6; heights 20, 10 (hidden), 15, widths 40, 90, 70:
// 53, then 53 + 20 + 6 = 79 for the hidden and the third, 79 + 15 + 6 = 100 - 6 + 2 = 96;
// height 46, width 70 (the hidden one's 90 does not count).
TEST(PackLayout, VerticalCountsOnlyVisibleChildren) {
  Group* g = packingGroup(5, 50, 1, 3, 2, 6);
  Box* a = new Box(0, 0, 40, 20);
  Box* b = new Box(0, 0, 90, 10);
  Box* c = new Box(0, 0, 70, 15);
  g->end();
  b->hide();  // the group re-packs at once
  EXPECT_EQ(rect(a), (Rect{5, 53, 40, 20}));
  EXPECT_EQ(rect(b), (Rect{5, 79, 90, 10}));
  EXPECT_EQ(rect(c), (Rect{5, 79, 70, 15}));
  EXPECT_EQ(rect(g), (Rect{5, 50, 70, 46}));
  b->show();  // 53, 79, 79 + 10 + 6 = 95; 95 + 15 + 2 = 112: height 62, width 90
  EXPECT_EQ(rect(c), (Rect{5, 95, 70, 15}));
  EXPECT_EQ(rect(g), (Rect{5, 50, 90, 62}));
  delete g;
}

TEST(PackLayout, EmptyOrAllHiddenTakesOnlyTheMargins) {
  for (bool withHiddenChildren : {false, true}) {
    SCOPED_TRACE(withHiddenChildren);
    Group* g = packingGroup(10, 10, 1, 7, 4, 5);
    if (withHiddenChildren) {
      new Box(0, 0, 30, 30);
      new Box(0, 0, 30, 30);
    }
    g->end();
    for (int i = 0; i < g->children(); ++i) g->child(i)->hide();
    g->layout();
    EXPECT_EQ(rect(g), (Rect{10, 10, 0, 11}));  // 7 + 4, no spacing taken back
    delete g;
  }
}

// A vertical list of horizontal rows (spacing 3 between rows). Hiding the only visible child
// of the first row shrinks the row to height 0 and moves the next rows up by the former 20;
// the empty row, still visible, keeps its spacing.
TEST(PackLayout, NestedRowsFollowAChangeInsideARow) {
  Group* list = packingGroup(0, 0, 1, 0, 0, 3);
  Group* row1 = packingGroup(0, 0, 2, 0, 0, 2);
  Box* only = new Box(0, 0, 60, 20);
  row1->end();
  Group* row2 = packingGroup(0, 0, 2, 0, 0, 2);
  new Box(0, 0, 30, 25);
  new Box(0, 0, 30, 25);
  row2->end();
  list->end();
  list->layout();
  EXPECT_EQ(rect(row2), (Rect{0, 23, 62, 25}));
  EXPECT_EQ(list->h(), 48);

  only->hide();
  EXPECT_EQ(rect(row1), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(rect(row2), (Rect{0, 3, 62, 25}));
  EXPECT_EQ(list->h(), 28);

  only->show();
  EXPECT_EQ(rect(row2), (Rect{0, 23, 62, 25}));

  // Adding a box to the second row widens it; removing it narrows it again.
  Box* extra = new Box(0, 0, 10, 40);
  list->end();
  row2->add(extra);
  EXPECT_EQ(rect(row2), (Rect{0, 23, 74, 40}));
  EXPECT_EQ(list->h(), 63);
  row2->remove(extra);
  EXPECT_EQ(rect(row2), (Rect{0, 23, 62, 25}));
  EXPECT_EQ(list->h(), 48);

  // Moving it into the first row re-packs both rows' list.
  row2->add(extra);
  row1->insert(*extra, 0);
  EXPECT_EQ(extra->parent(), row1);
  EXPECT_EQ(rect(row1), (Rect{0, 0, 72, 40}));
  EXPECT_EQ(rect(row2), (Rect{0, 43, 62, 25}));
  EXPECT_EQ(list->h(), 68);

  // Deleting a box re-packs too.
  delete extra;
  EXPECT_EQ(rect(row2), (Rect{0, 23, 62, 25}));
  delete list;
}

// list (packing) > plain (not packing) > row (packing): a change in the row re-packs the row
// only, and the list stays as it was.
TEST(PackLayout, ANonPackingGroupBreaksTheChain) {
  Group* list = packingGroup(0, 0, 1, 0, 0, 0);
  Orx_Group* plain = new Orx_Group(0, 0, 100, 50);
  Group* row = packingGroup(0, 0, 2, 0, 0, 0);
  Box* a = new Box(0, 0, 40, 30);
  Box* b = new Box(0, 0, 40, 30);
  row->end();
  plain->end();
  Box* below = new Box(0, 0, 20, 20);
  list->end();
  list->layout();
  EXPECT_EQ(below->y(), 50);
  EXPECT_EQ(row->w(), 80);

  b->hide();
  EXPECT_EQ(row->w(), 40);
  EXPECT_EQ(plain->h(), 50);
  EXPECT_EQ(below->y(), 50);
  a->hide();
  EXPECT_EQ(row->h(), 0);
  EXPECT_EQ(below->y(), 50);  // still: the list was not re-packed
  list->layout();             // an explicit layout walks through the plain group
  EXPECT_EQ(below->y(), 50);  // the plain group keeps its own size
  delete list;
}

TEST(PackLayout, ShowingInsideAHiddenGroupRepacksNothing) {
  Group* g = packingGroup(0, 0, 1, 0, 0, 0);
  Box* a = new Box(0, 0, 20, 20);
  Box* b = new Box(0, 0, 20, 20);
  g->end();
  b->hide();
  g->hide();
  b->show();
  EXPECT_EQ(b->y(), 20);  // not re-packed: the group is hidden
  EXPECT_EQ(g->h(), 20);
  g->layout();
  EXPECT_EQ(g->h(), 40);
  (void)a;
  delete g;
}

TEST(PackLayout, RemovingOutsideTheRangeChangesNothing) {
  Group* g = packingGroup(0, 0, 1, 0, 0, 0);
  new Box(0, 0, 20, 20);
  g->end();
  g->layout();
  g->resize(0, 0, 300, 300);  // not packed since; a re-pack would shrink it back
  g->remove(5);
  g->remove(-1);
  EXPECT_EQ(g->children(), 1);
  EXPECT_EQ(g->h(), 300);
  delete g;
}

TEST(PackLayout, TabsStartBelowTheirTabs) {
  Orx_Tabs* tabs = new Orx_Tabs(0, 0, 200, 200);
  tabs->direction = 1;
  Orx_Group* page = new Orx_Group(0, 0, 200, 100, "page");
  page->end();
  tabs->end();
  tabs->layout();
  EXPECT_EQ(page->y(), 25);
  EXPECT_EQ(tabs->h(), 125);
  delete tabs;
}

namespace {

// A vertical packing group at (100, 50) holding boxes 20 and 30 high, start margin 2,
// spacing 5: the boxes go to 2 and 2 + 20 + 5 = 27 below the group's top, and the group
// becomes 2 + 20 + 5 + 30 = 57 high and 40 wide. A window's children count from its own
// corner, so a window's top is 0.
template <class G>
void expectPacks(const char* name) {
  SCOPED_TRACE(name);
  G* g = new G(100, 50, 10, 10);
  g->direction = 1;
  g->start_margin = 2;
  g->spacing = 5;
  Box* a = new Box(0, 0, 40, 20);
  Box* b = new Box(0, 0, 40, 30);
  g->end();
  g->layout();
  const int top = g->as_window() ? 0 : 50;
  const int left = g->as_window() ? 0 : 100;
  EXPECT_EQ(rect(a), (Rect{left, top + 2, 40, 20}));
  EXPECT_EQ(rect(b), (Rect{left, top + 27, 40, 30}));
  EXPECT_EQ(rect(g), (Rect{100, 50, 40, 57}));
  delete g;
}

// A vertical list: a widget of the class under test, 20 high, above a box. Hiding, showing
// and deleting the widget moves the box between 0 and 20.
template <class W>
void expectRepacks(const char* name) {
  SCOPED_TRACE(name);
  Orx_Double_Window window(100, 100);  // a subwindow is shown inside a shown window
  Group* list = packingGroup(0, 0, 1, 0, 0, 0);
  W* w = new W(0, 0, 40, 20);
  if (Fl_Group* g = w->as_group()) g->end();
  Box* below = new Box(0, 0, 40, 10);
  list->end();
  window.end();
  list->layout();
  xvfb::showAndWait(&window);
  EXPECT_EQ(below->y(), 20);
  w->hide();
  EXPECT_EQ(below->y(), 0);
  w->show();
  EXPECT_EQ(below->y(), 20);
  delete w;
  EXPECT_EQ(below->y(), 0);
  EXPECT_EQ(list->h(), 10);
}

}  // namespace

TEST(PackLayout, EveryWrappedGroupPacks) {
  xvfb::initToolkit();
  expectPacks<Orx_Group>("group");
  expectPacks<Orx_Tile>("tile");
  expectPacks<Orx_Window>("window");
  expectPacks<Orx_Double_Window>("double window");
}

TEST(PackLayout, EveryWrappedWidgetRepacksItsParent) {
  xvfb::initToolkit();  // a check button measures its label
  expectRepacks<Orx_Box>("box");
  expectRepacks<Orx_Button>("button");
  expectRepacks<Orx_Value_Output>("value output");
  expectRepacks<Orx_Group>("group");
  expectRepacks<Orx_Scroll>("scroll area");
  expectRepacks<Orx_Window>("subwindow");
}

// On the screen: hiding a row of a shown window moves the next row up and repaints it there.
TEST(PackLayout, AShownWindowRepaintsTheRepackedArea) {
  Orx_Double_Window window(100, 100);
  Group* list = packingGroup(0, 0, 1, 0, 0, 0);
  Box* top = new Box(0, 0, 100, 30);
  top->box(FL_FLAT_BOX);
  top->color(FL_RED);
  Box* bottom = new Box(0, 0, 100, 30);
  bottom->box(FL_FLAT_BOX);
  bottom->color(FL_BLUE);
  list->end();
  window.end();
  list->layout();
  xvfb::showAndWait(&window);
  top->hide();
  xvfb::pump(0.05);
  const auto rgb = xvfb::readPixels(&window, 50, 10, 1, 1);
  EXPECT_EQ(rgb[0], 0);
  EXPECT_EQ(rgb[2], 255);  // the blue row now at the top
}
