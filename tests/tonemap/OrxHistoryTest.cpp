/*
 * Tests the history bar: states pushed onto a branch, Ctrl+Z and Ctrl+Shift+Z moving back and
 * forward through them, and clicks on branch tabs switching between branches. The fixture shows
 * the bar in a window and logs each signal_state_selected emission as "position:state", so every
 * table case checks both where the bar ends up and what it announced on the way. Each case starts
 * from a cleared bar with branch 0 selected and an empty log. A last test checks that a hidden bar
 * leaves the shortcut unused.
 */
#include "tonemap/OrxHistory.h"

#include <FL/Fl.H>

#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Tabs.h"

namespace {

class HistoryTest : public ToolkitTest {
public:
  void SetUp() override {
    ToolkitTest::SetUp();
    bar = new OrxHistory(10, 10, 380);
    bar->signal_state_selected.connect([this](OrxHistory* h) {
      log.push_back(std::to_string(h->branch(h->selectedBranch()).position) + ":" +
                    h->currentState());
    });
    show();
  }

  // Ctrl+Z, or Ctrl+Shift+Z when `redo`, as the keyboard sends them; whether the window
  // used the key.
  int undo(bool redo = false) {
    const int used = key('z', "\x1a", FL_CTRL | (redo ? FL_SHIFT : 0));
    keyUp('z');
    return used;
  }
  // A user's click on the tab of branch i.
  void selectBranch(int i) {
    Fl_Widget* tab = bar->tabs->child(i);
    // The tab's place is found by hit-testing each column 5 pixels below the strip's top until
    // which() returns it; the pointer moves there before push and release, so the click arrives as
    // a user's would.
    for (int x = bar->tabs->x(); x < bar->tabs->x() + bar->tabs->w(); ++x) {
      if (bar->tabs->which(x, bar->tabs->y() + 5) != tab) continue;
      xvfb::mouseMove(window.get(), x, bar->tabs->y() + 5);
      push(x, bar->tabs->y() + 5);
      release(x, bar->tabs->y() + 5);
      return;
    }
    // Reached when no column of the strip hits that tab.
    FAIL() << "no tab for branch " << i;
  }
  double counterMaximum() const { return bar->counter->maximum(); }

  OrxHistory* bar = nullptr;
};

struct HistoryCase {
  const char* name;
  std::function<void(HistoryTest&)> steps;
  int branch;         // selected at the end
  int position;       // of that branch
  int counterValue;
  int counterMaximum;
  std::vector<std::string> signals;  // "position:state" per emission, in order
};

TEST_F(HistoryTest, KeysTabsAndPushesMoveThroughTheBranches) {
  const std::vector<HistoryCase> cases = {
      {"three pushes then two undos",
       [](HistoryTest& t) {
         // Three pushes leave position 2; the two undos announce b at 1 and then a at 0, and the
         // counter's maximum stays 2.
         for (const char* s : {"a", "b", "c"}) t.bar->push(s);
         EXPECT_EQ(t.undo(), 1);
         EXPECT_EQ(t.undo(), 1);
       },
       0, 0, 0, 2, {"1:b", "0:a"}},
      {"a push after undo replaces the next state; coming back reaches the later ones",
       [](HistoryTest& t) {
         for (const char* s : {"a", "b", "c"}) t.bar->push(s);
         t.undo();
         t.undo();
         // After two undos this push lands at position 1 and the counter's maximum drops to 1;
         // leaving for branch 1 and coming back shows position 1 with maximum 2 and announces 1:B.
         t.bar->push("B");
         EXPECT_EQ(t.counterMaximum(), 1);
         t.selectBranch(1);
         t.selectBranch(0);
       },
       0, 1, 1, 2, {"1:b", "0:a", "1:B"}},
      {"an empty branch is seeded with the state left, silently",
       [](HistoryTest& t) {
         for (const char* s : {"a", "b", "c"}) t.bar->push(s);
         t.selectBranch(3);
         EXPECT_EQ(t.bar->currentState(), "c");
       },
       3, 0, 0, 0, {}},
      {"from an empty branch to an empty branch",
       [](HistoryTest& t) { t.selectBranch(4); },
       4, -1, -1, -1, {}},
      {"redo at the top announces the same state again",
       [](HistoryTest& t) {
         t.bar->push("a");
         t.bar->push("b");
         EXPECT_EQ(t.undo(true), 1);
       },
       0, 1, 1, 1, {"1:b"}},
      {"undo from the first state empties the branch and loads nothing",
       [](HistoryTest& t) {
         t.bar->push("a");
         t.undo();
         t.undo();
       },
       0, -1, -1, 0, {}},
      {"undo after clear selects nothing",
       [](HistoryTest& t) {
         for (const char* s : {"a", "b", "c"}) t.bar->push(s);
         t.bar->clear();
         t.undo();
         t.undo(true);
       },
       0, -1, -1, -1, {}},
  };
  for (const HistoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A previous case may leave another branch selected, so branch 0 is clicked after the clear,
    // and the log is emptied afterwards so that click's emissions are not counted.
    bar->clear();
    selectBranch(0);
    log.clear();
    c.steps(*this);
    EXPECT_EQ(bar->selectedBranch(), c.branch);
    EXPECT_EQ(bar->branch(c.branch).position, c.position);
    EXPECT_EQ(bar->counter->value(), c.counterValue);
    EXPECT_EQ(counterMaximum(), c.counterMaximum);
    EXPECT_EQ(log, c.signals);
  }
}

TEST_F(HistoryTest, AHiddenBarLeavesTheShortcutToOthers) {
  bar->push("a");
  bar->push("b");
  bar->hide();
  // A return of 0 means the window did not use the key, so the counter stays at 1 and nothing is
  // announced.
  EXPECT_EQ(undo(), 0);
  EXPECT_EQ(bar->counter->value(), 1);
  EXPECT_TRUE(log.empty());
}

}  // namespace
