/*
 * Implements the undo bar: ten branch tabs and one counter working on the per-branch state lists
 * in branches_. The selected tab picks the branch, while push and the counter move that branch's
 * position. setCounter keeps the counter's range of -1 to maximum in step with the position.
 * signal_state_selected tells the owner to reload currentState whenever the position lands on a
 * stored state, and currentBranch_ remembers the tab that was left so an empty branch can be
 * seeded from it.
 */
#include "tonemap/OrxHistory.h"

#include <FL/Fl.H>

#include <algorithm>

#include "base/i18n.h"
#include "toolkit/Orx_Counter.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Tabs.h"

OrxHistory::OrxHistory(int X, int Y, int W) : Orx_Group(X, Y, W, 25) {
  // The branches exist before the tabs, since selectedBranch and both handlers index into them.
  for (int i = 0; i < branchCount; ++i) branches_.push_back(std::make_unique<HistoryBranch>());
  { tabs = new Orx_Tabs(X, Y, W, 25);
    tabs->selection_color(12);
    tabs->labelsize(12);
    tabs->labelcolor(7);
    for (int i = 0; i < branchCount; ++i) {
      // Zero-size groups serve only as the labelled tabs "0" to "9"; copy_label and copy_tooltip
      // keep their own copies of the temporary strings.
      Orx_Group* o = new Orx_Group(X, Y + 20, 0, 0);
      o->copy_label(std::to_string(i).c_str());
      o->copy_tooltip((std::string(_("Branch")) + " " + std::to_string(i)).c_str());
      o->end();
    } // Orx_Group* branch tabs
    tabs->end();
    tabs->signal_tab_changed.connect(sigc::mem_fun(*this, &OrxHistory::onBranchChanged));
  } // Orx_Tabs* tabs
  { counter = new Orx_Counter(X + W - 60, Y, 60, 20);
    counter->type(FL_SIMPLE_COUNTER);
    counter->tooltip(_("Browse current branch"));
    counter->selection_color(49);
    counter->step(1);
    // A range of -1 to -1 with value -1 is the counter of an empty branch.
    counter->range(-1, -1);
    counter->value(-1);
    counter->signal_changed.connect(sigc::mem_fun(*this, &OrxHistory::onCounterChanged));
  } // Orx_Counter* counter
  end();
  currentBranch_ = selectedBranch();
}

OrxHistory::~OrxHistory() = default;

int OrxHistory::selectedBranch() const {
  const int i = tabs->find(tabs->value());
  // find returns the child count for a widget the tabs do not hold, so with no selected tab this
  // falls back to branch 0.
  return i < branchCount ? i : 0;
}

void OrxHistory::setCounter(int maximum, int value) {
  counter->range(-1, maximum);
  counter->value(value);
}

void OrxHistory::push(const std::string& state) {
  HistoryBranch& b = *branches_[selectedBranch()];
  ++b.position;
  // Overwriting in place keeps later states in the vector. For example, states a, b, c at position
  // 0 followed by push(d) gives a, d, c at position 1 with the counter's maximum at 1, so c stays
  // out of reach until the branch is selected again.
  if (b.position == int(b.states.size()))
    b.states.push_back(state);
  else
    b.states[b.position] = state;
  setCounter(b.position, b.position);
}

std::string OrxHistory::currentState() const {
  const HistoryBranch& b = *branches_[selectedBranch()];
  if (b.states.empty()) return std::string();
  // Position -1 reads the first state, index 0.
  return b.states[std::max(b.position, 0)];
}

void OrxHistory::clear() {
  for (auto& b : branches_) *b = HistoryBranch();
  setCounter(-1, -1);
}

// An empty branch starts from the state the panel shows, the current state of the branch
// left; that state is already loaded, so nothing is announced.
void OrxHistory::onBranchChanged(Fl_Widget*) {
  const int selected = selectedBranch();
  HistoryBranch& b = *branches_[selected];
  const HistoryBranch& previous = *branches_[currentBranch_];
  if (b.position == -1) {
    b.states.clear();
    if (previous.position != -1) {
      // The empty branch is seeded with the current state of the branch just left, which the panel
      // is already showing.
      b.states.push_back(previous.states[previous.position]);
      b.position = 0;
      setCounter(0, 0);
    } else {
      setCounter(-1, -1);
    }
  } else {
    // Reselecting a branch reopens every stored state, including those past its position, and the
    // owner is told to load the one at the position.
    setCounter(int(b.states.size()) - 1, b.position);
    signal_state_selected.emit(this);
  }
  currentBranch_ = selected;
}

void OrxHistory::onCounterChanged(Fl_Widget*) {
  HistoryBranch& b = *branches_[selectedBranch()];
  b.position = int(counter->value());
  // Stepping back to -1 announces nothing, so the panel keeps showing the state it has.
  if (b.position != -1) signal_state_selected.emit(this);
}

int OrxHistory::handle(int event) {
  if (event == FL_SHORTCUT && visible_r()) {
    const bool undo = Fl::test_shortcut(FL_CTRL | 'z');
    const bool redo = Fl::test_shortcut(FL_CTRL | FL_SHIFT | 'z');
    // Acts only when exactly one of the two shortcuts matches. clamp keeps the step inside the
    // counter's range, so Ctrl+Z at -1 stays at -1.
    if (undo != redo) {
      counter->value(counter->clamp(counter->value() + (undo ? -1 : 1)));
      onCounterChanged(counter);
      return 1;
    }
  }
  return Orx_Group::handle(event);
}
