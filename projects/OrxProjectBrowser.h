// One tab's list of the project manager: the rows (added by the panel), the tab's projects
// table, its images table and the folder that holds their files and the images' cache files.
#pragma once
#include "toolkit/OrxWidgetBrowser.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>

#include "base/json.h"

// What reading one of the tab's two files left for writing it. GUI thread.
struct OrxTableFileState {
  bool writable = false;   // set by a read that used the file, found none or set it aside;
                           // a file not read this run is never overwritten
  int foreignVersion = 0;  // another int version read; the file is copied aside before its
                           // first overwrite (0: none)
};

class OrxProjectBrowser : public OrxWidgetBrowser {
 public:
  OrxProjectBrowser(int X, int Y, int W, int H, const char* L = nullptr);
  ~OrxProjectBrowser() override;

  // UTF-8 with '/' separators, without a trailing '/'.
  std::string directory() const { return directory_; }
  // A new folder makes the tab another one for the background jobs.
  void setDirectory(const std::string& directory);

  // Project name to project object, in file order.
  orx::json::Object projectsTable;
  // Image path to its record {"count", "prepared", "thumbnail", "metadata"}.
  orx::json::Object imagesTable;
  OrxTableFileState projectsFile;
  OrxTableFileState imagesFile;
  // Projects of which an image lies in a missing folder that was given no replacement; their
  // rows show them inactive.
  std::set<std::string> incompleteProjects;

  // Changed by every change of folder and by the browser's destruction: a background job's
  // snapshot of the tab is valid while the value it copied is current. Any thread reads it.
  std::shared_ptr<std::atomic<unsigned>> generation = std::make_shared<std::atomic<unsigned>>(0);
  // Images whose thumbnail a queued or running job is making, so that it is made once.
  std::set<std::string> thumbnailsQueued;

 private:
  std::string directory_;
};
