// The profiling road: the profiling program's command built from the profiling panel, the
// choice of the target file, and the run itself with its output shown as it arrives in the
// Profile window. GUI thread only.
#pragma once
#include <string>

class OrxApplication;

namespace orx {
struct ProfilerCommand;
}

class OrxProfilingRun {
 public:
  explicit OrxProfilingRun(OrxApplication& app) : app_(app) {}
  OrxProfilingRun(const OrxProfilingRun&) = delete;
  OrxProfilingRun& operator=(const OrxProfilingRun&) = delete;

  // Save in the profiling mode names the target "<TRC folder>/<set name>.trc", builds the
  // command and shows the window; Run starts the program found in the application folder
  // and keeps the event loop live until it ends. A good run lists the new file among the
  // TRC files and changes no set.
  orx::ProfilerCommand profilerCommand();
  std::string profilerDirectory();
  void buildProfilerCommand();
  void saveProfileAs();
  bool findProfiler();
  void runProfiler();
  void saveTrcProfile();
  void saveProfileOrImage();

 private:
  // Scrolls the output to its last line.
  void showLastLine();

  OrxApplication& app_;
  bool profilerRunning_ = false;
};
