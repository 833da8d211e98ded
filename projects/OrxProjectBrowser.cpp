#include "projects/OrxProjectBrowser.h"

OrxProjectBrowser::OrxProjectBrowser(int X, int Y, int W, int H, orx::ProjectTab& tab)
    : OrxWidgetBrowser(X, Y, W, H), tab_(&tab) {}
