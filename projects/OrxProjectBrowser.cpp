#include "projects/OrxProjectBrowser.h"

OrxProjectBrowser::OrxProjectBrowser(int X, int Y, int W, int H, const char* L)
    : OrxWidgetBrowser(X, Y, W, H, L) {}

// The rows are children and go with the group.
OrxProjectBrowser::~OrxProjectBrowser() = default;
