// A tab's rows as the user sees them, for the tests that drive the project manager.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "projects/OrxProject.h"
#include "projects/OrxProjectManager.h"

namespace orxtest {

// The tab's first row of that name; null when there is none.
inline OrxProject* rowNamed(OrxProjectBrowser& browser, const std::string& name) {
  for (OrxProject* r : browser.rows())
    if (r->name() == name) return r;
  return nullptr;
}

// The tab's rows from the top of the list down.
inline std::vector<OrxProject*> rowsFromTop(OrxProjectBrowser& browser) {
  std::vector<OrxProject*> list = browser.rows();
  std::stable_sort(list.begin(), list.end(),
                   [](OrxProject* a, OrxProject* b) { return a->y() < b->y(); });
  return list;
}

}  // namespace orxtest
