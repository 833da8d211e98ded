// orxgui: prepares the process, builds the application object and runs the main loop.
#include <FL/Fl.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Tooltip.H>
#include <FL/Fl_Window.H>
#include <tiffio.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "projects/OrxImageRegistry.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "pellimor/Pellimor.h"
#include "toolkit/builtinImages.h"
#include "toolkit/Dialogs.h"
#include "toolkit/backgroundTask.h"
#include "base/ExiftoolRedirector.h"
#include "base/formatMessage.h"
#include "base/i18n.h"
#include "image/colour/iccProfiles.h"
#include "image/export/saveJob.h"
#include "app/mainLoop.h"
#include "base/temporaryFiles.h"
#include "image/codecs/writtenFiles.h"
#include "base/parallel.h"
#include "base/paths.h"
#include "plot/plotting.h"

namespace {

// Messages follow the user's locale; numbers are written and read in the "C" form.
void setUpLocale() {
  std::setlocale(LC_ALL, "");
  // gettext ignores LANGUAGE (the launcher's language choice) under the "C" locale of a
  // session without LANG; the same locale in UTF-8 lets it apply.
  const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == "C" || messages == "POSIX") std::setlocale(LC_MESSAGES, "C.UTF-8");
  std::setlocale(LC_NUMERIC, "C");
  bindtextdomain(orx::textDomain, (orx::dataDirectory() + "/locale").c_str());
  bind_textdomain_codeset(orx::textDomain, "UTF-8");
  textdomain(orx::textDomain);
}

// Owns the plotting set-up for the whole run.
struct Plotting {
  Plotting() { orx::initPlotting(); }
  ~Plotting() { orx::shutdownPlotting(); }
};

void setUpToolkit() {
  Fl::visual(FL_DOUBLE);
  Fl::get_system_colors();
  Fl_Tooltip::delay(1.5f);
  Fl_Tooltip::size(12);
  const orx::BuiltinImage& b = orx::builtinImage(orx::BuiltinImageKind::ProgramIcon);
  static Fl_RGB_Image icon(b.pixels, b.width, b.height, b.depth);
  Fl_Window::default_icon(&icon);
}

// One running program at a time works on a projects folder, since each store writes its
// whole tables: the application's project store locks the folders the preferences name as it
// is built, which reads but writes nothing. A second start ends there, leaving the
// preferences, the tables and the cache files as the running program has them.
void endIfProjectsAreInUse(OrxProjectManager& projects) {
  const std::string folder = projects.store().folderInUse();
  if (folder.empty()) return;
  orx::alert(orx::formatMessage(_("Kelvanta already runs with the projects in \"%s\".\nThis "
                                  "start ends without changing anything; go on in the window "
                                  "that is open."),
                                folder));
  orx::endSpareExiftool();
  std::fflush(nullptr);
  std::_Exit(1);  // no destructor may store the preferences or the tables
}

}  // namespace

int main(int argc, char** argv) {
  orx::startWithPassiveWait(argv);
  orx::setGuiThread();
  orx::ignoreFileSizeSignal();
  orx::reserveEmergencyMemory();
  // exiftool starts while the windows are built, not when the first images open.
  orx::startSpareExiftool();
  std::set_new_handler(orx::newHandler);
  signal_out_of_memory.connect(sigc::ptr_fun(orx::onOutOfMemory));
  dummy();
  setUpLocale();
  Plotting plotting;
  // Little CMS and libtiff report nothing; their callers' results tell what failed.
  orx::silenceColourLibraryErrors();
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandler(nullptr);
  setUpToolkit();
  Fl::lock();
  new OrxApplication;
  OrxProjectManager& projects = *application->windows->projectManager;
  endIfProjectsAreInUse(projects);
  // Writes killed before they finished left their temporary files behind.
  orx::removeStaleTemporaryFiles();
  application->windows->showMainWindow();
  projects.loadImagesFiles();
  projects.validateImagePaths();
  // The readers name a file they could not use in their own alerts.
  projects.loadProjectsFiles();
  for (OrxProjectBrowser* tab : {projects.projectsBrowser, projects.templatesBrowser})
    projects.images().queueMissingImageFiles(*tab);
  orx::allowNestedTeams();
  application->openRoad->openCommandLineImages(argc, argv);
  // The metadata copy's modules load before the first save, once the images named on the
  // command line have opened: they would compete with their decoding.
  orx::warmUpSpareExiftool(orx::metadataCopyWarmUp());
  orx::runMainLoop();
  delete application;
  orx::endSpareExiftool();
  return 0;
}
