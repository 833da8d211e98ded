// One tab's list of the project manager: the rows (added by the panel) of a tab whose tables
// and files the project store holds.
#pragma once
#include "toolkit/OrxWidgetBrowser.h"

#include <sigc++/signal.h>

#include <vector>

class OrxProject;

namespace orx {
class ProjectTab;
}

class OrxProjectBrowser : public OrxWidgetBrowser {
 public:
  // `tab` outlives the rows' use of it; the browser never touches it as it goes.
  OrxProjectBrowser(int X, int Y, int W, int H, orx::ProjectTab& tab);

  orx::ProjectTab& tab() const { return *tab_; }
  // The rows in child order.
  std::vector<OrxProject*> rows();

  // A background job changed the tab's tables (a thumbnail taken in): they are to be written.
  sigc::signal<void> signal_tables_changed;

 private:
  orx::ProjectTab* tab_;
};
