// The undo bar of the Compressor panel: ten independent branches of stored panel states,
// one tab per branch, a counter that browses the states of the selected branch, and the
// shortcuts Ctrl+Z / Ctrl+Shift+Z. What a state holds is the owner's business: the bar
// stores texts and announces which one to load. GUI thread only.
#pragma once
#include <sigc++/signal.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Orx_Group.h"

class Orx_Counter;
class Orx_Tabs;

// One branch. position -1 means the branch counts as empty (also reached by stepping back
// from its first state); otherwise it indexes `states`, which may hold later states that
// the counter cannot reach until the branch is selected again.
struct HistoryBranch {
  std::vector<std::string> states;  // oldest first
  int position = -1;
};

class OrxHistory : public Orx_Group {
public:
  static constexpr int branchCount = 10;

  // The bar is 25 pixels high; the first branch is selected and every branch is empty.
  OrxHistory(int X, int Y, int W);
  ~OrxHistory() override;

  // The user moved to a stored state of the selected branch; read it with currentState.
  sigc::signal<void, OrxHistory*> signal_state_selected;

  // Stores `state` after the current one of the selected branch, replacing what was there,
  // and makes it the newest state the counter reaches.
  void push(const std::string& state);
  // The state at the selected branch's position (position -1 reads the first state); ""
  // for a branch without states.
  std::string currentState() const;
  // Empties every branch; the counter goes back to -1 so nothing empty can be selected.
  void clear();

  int handle(int event) override;

  // For the owner's tests and the project document: the branch of tab i and the counter.
  const HistoryBranch& branch(int i) const { return *branches_[i]; }
  int selectedBranch() const;
  Orx_Tabs* tabs;
  Orx_Counter* counter;

private:
  void onBranchChanged(Fl_Widget*);
  void onCounterChanged(Fl_Widget*);
  void setCounter(int maximum, int value);

  std::vector<std::unique_ptr<HistoryBranch>> branches_;
  int currentBranch_ = 0;  // the tab selected when the bar last looked
};
