// One tab's list of the project manager: the rows (added by the panel) of a tab whose tables
// and files the project store holds.
#pragma once
#include "toolkit/OrxWidgetBrowser.h"

namespace orx {
class ProjectTab;
}

class OrxProjectBrowser : public OrxWidgetBrowser {
 public:
  // `tab` outlives the rows' use of it; the browser never touches it as it goes.
  OrxProjectBrowser(int X, int Y, int W, int H, orx::ProjectTab& tab);

  orx::ProjectTab& tab() const { return *tab_; }

 private:
  orx::ProjectTab* tab_;
};
