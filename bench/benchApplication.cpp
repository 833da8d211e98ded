/*
 * Starts the real application inside a benchmark process under a home of its own, and brings its
 * spare exiftool to the point of answering before any timing starts.
 */
#include "bench/benchApplication.h"

#include <stdlib.h>

#include <filesystem>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "base/ExiftoolRedirector.h"
#include "base/parallel.h"
#include "image/export/saveJob.h"
#include "plot/plotting.h"
#include "toolkit/JoinedMinimizeWindow.h"

// Last: the X headers define macros that clash with the names above.
#include <FL/x.H>

void orxbench::waitForSpareExiftool() {
  orx::warmUpSpareExiftool(orx::metadataCopyWarmUp());
  if (std::unique_ptr<orx::ExiftoolSession> spare = orx::takeSpareExiftool()) {
    // The empty run makes the spare answer once before it is handed back for the timed work.
    spare->run({});
    orx::returnSpareExiftool(std::move(spare));
  }
}

void orxbench::startApplication(const std::string& home, int threads) {
  std::filesystem::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  // With these unset, the documents, config and data folders follow the new HOME and not the
  // caller's own settings.
  for (const char* v : {"XDG_DOCUMENTS_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) unsetenv(v);
  if (threads > 0) orx::setWorkerThreadCount(threads);
  orx::startSpareExiftool();
  static ConfirmingDialogs dialogs;
  orx::setDialogs(&dialogs);
  orx::initPlotting();
  fl_open_display();
  orx::allowNestedTeams();
  new OrxApplication;
  application->windows->showMainWindow();
  while (!application->windows->mainWindow->shown()) Fl::wait(0.05);
}
