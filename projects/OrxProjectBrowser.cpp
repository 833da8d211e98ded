#include "projects/OrxProjectBrowser.h"

OrxProjectBrowser::OrxProjectBrowser(int X, int Y, int W, int H, const char* L)
    : OrxWidgetBrowser(X, Y, W, H, L) {}

// The rows are children and go with the group; the jobs' snapshots of the tab lapse.
OrxProjectBrowser::~OrxProjectBrowser() { ++*generation; }

void OrxProjectBrowser::setDirectory(const std::string& directory) {
  directory_ = directory;
  ++*generation;
  thumbnailsQueued.clear();
}
