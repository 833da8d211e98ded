#include "projects/OrxProjectBrowser.h"

#include "projects/OrxProject.h"

OrxProjectBrowser::OrxProjectBrowser(int X, int Y, int W, int H, orx::ProjectTab& tab)
    : OrxWidgetBrowser(X, Y, W, H), tab_(&tab) {}

// The list's last two children are its scrollbars.
std::vector<OrxProject*> OrxProjectBrowser::rows() {
  std::vector<OrxProject*> list;
  for (int i = 0; i < children() - 2; ++i) list.push_back(static_cast<OrxProject*>(child(i)));
  return list;
}
