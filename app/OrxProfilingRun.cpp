/*
 * Runs the external profiler, which measures a response curve (TRC file) from a bracket of images.
 * A command is put together from the current parameter set, the profiling panel's rows and the
 * chosen target file, and its text is shown. The program is then started from the stored
 * application directory, with its output streamed into the profile window. A run blocks in a loop
 * of toolkit waits until the redirector sets its done flag. Meanwhile, profilerRunning_ and a
 * disabled run button prevent a second start. After a run that ends with status 0, the preferences
 * are saved and the parameter group reloaded so the new TRC file appears in the list.
 */
#include "app/OrxProfilingRun.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <FL/Fl_Text_Buffer.H>

#include <cstdio>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/OrxSaveRoad.h"
#include "app/preferenceValues.h"
#include "app/profilerCommand.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXProfilerUI.h"
#include "modules/Orx_Profile_Layer.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedVisibilityWindow.h"
#include "toolkit/ORXRedirector.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Text_Display.h"
#include "toolkit/Orx_Value_Output.h"

namespace {

ORXRedirector& profilerRedirector() {
  // A function-local static: one redirector, created on first use, serves every run.
  static ORXRedirector redirector;
  return redirector;
}

std::string formatted(const char* format, const std::string& insert) {
  // A first snprintf into no buffer measures the text. The buffer gets one more byte for the
  // terminator, which is popped afterwards. A formatting error returns the format unchanged.
  const int size = std::snprintf(nullptr, 0, format, insert.c_str());
  if (size < 0) return format;
  std::string text(std::size_t(size) + 1, '\0');
  std::snprintf(&text[0], text.size(), format, insert.c_str());
  text.pop_back();
  return text;
}

}  // namespace

std::string OrxProfilingRun::profilerDirectory() {
  // Falls back to "." when the preference is not stored.
  return orx::getText(*app_.preferences, "application_dir_", ".");
}

orx::ProfilerCommand OrxProfilingRun::profilerCommand() {
  orx::ProfilerCommand command;
  command.program = profilerDirectory() + "/orxprofiler";
  if (OrxParameterSet* set = app_.parameters->currentParameterSet())
    if (const char* format = set->inputFormatChoice->text()) command.inputFormat = format;
  command.intervalIndex = app_.windows->profiler->trcPanel()->intervalChoice->value();
  std::string output = app_.windows->profileTarget();
  // A relative target is made absolute. If absolutePath returns an empty string, the relative path
  // is kept.
  if (!output.empty() && output[0] != '/') {
    const std::string absolute = orx::absolutePath(output);
    if (!absolute.empty()) output = absolute;
  }
  command.outputPath = output;
  trcProfilingUI& panel = *app_.windows->profiler->trcPanel();
  for (int i = 0; i < panel.rowCount(); ++i) {
    const Orx_Profile_Layer* row = panel.row(i);
    command.rows.push_back({row->image.fileName(), row->isIncluded(),
                            row->relativeEvOutput->value()});
  }
  return command;
}

void OrxProfilingRun::buildProfilerCommand() {
  Fl_Text_Buffer* commandBuffer = app_.windows->profileCommandBuffer();
  Fl_Text_Buffer* outputBuffer = app_.windows->profileOutputBuffer();
  commandBuffer->text(orx::profilerCommandText(profilerCommand()).c_str());
  // The output buffer starts with the command followed by a blank line, and the profiler's output
  // is appended after it.
  outputBuffer->text((orx::profilerCommandText(profilerCommand()) + "\n\n").c_str());
  app_.windows->showProfileText(outputBuffer);
}

void OrxProfilingRun::saveProfileAs() {
  const std::string current = app_.windows->profileTarget();
  std::string preset = orx::fileNameOfPath(current);
  // Only the file name is searched, so "/data/bracket.trc" gives the preset "bracket".
  const std::size_t dot = preset.rfind('.');
  if (dot != std::string::npos) preset.erase(dot);
  const std::string folder =
      orx::trcTargetDirectory(app_.parameters->preferencesWindow->trcDirectoryOutput->value());
  const char* picked = orx::FileChooser::instance()->run(
      _("Save Profile"), _("ORX Profile (*.trc)\t*.trc"), 0, 4, folder.c_str(), preset.c_str());
  if (!picked) return;
  app_.windows->setProfileTarget(orx::withTrcExtension(picked));
  // An empty target after adding the extension leaves the command and the run button unchanged.
  if (app_.windows->profileTarget().empty()) return;
  buildProfilerCommand();
  if (!profilerRunning_) app_.windows->setProfilerRunnable(true);
}

bool OrxProfilingRun::findProfiler() {
  const std::string directory = profilerDirectory();
  if (orx::isExecutableFile(directory + "/orxprofiler")) return true;
  orx::alert(formatted(_("Can't find ORXProfiler in directory %s."), directory));
  return false;
}

void OrxProfilingRun::runProfiler() {
  if (profilerRunning_) return;
  const orx::ProfilerCommand command = profilerCommand();
  // Only included rows count; fewer than two stops the run before anything starts.
  if (orx::profiledImages(command.rows).size() < 2) {
    orx::alert(_("Include at least two images of the bracket: the response is measured from "
                 "the differences between their exposures."));
    return;
  }
  Fl_Text_Buffer* output = app_.windows->profileOutputBuffer();
  bool done = false;
  ORXRedirector& redirector = profilerRedirector();
  redirector.attach(output, &done);
  profilerRunning_ = true;
  app_.windows->setProfilerRunnable(false);
  if (redirector.Open(orx::profilerArguments(command))) {
    while (!done) {
      // Waits up to one second per pass so the GUI keeps drawing while the output arrives.
      Fl::wait(1.0);
      showLastLine();
    }
    const int end = redirector.Wait();
    // Status 0 is a finished run, a positive value is the profiler's exit status, and a negative
    // value means the profiler did not finish.
    if (end == 0) {
      output->append(_("\nfinished\n"));
      // The new file joins the TRC list of the Preferences. The sets keep their response
      // limits: a curve is used only once the user picks it for a set and saves.
      app_.parameters->savePreferences();
      app_.parameters->reloadParameterGroup();
    } else if (end > 0) {
      output->append(formatted(_("\nORXProfiler ended with status %s.\n"), std::to_string(end)).c_str());
    } else {
      output->append(_("\nORXProfiler did not finish.\n"));
    }
    showLastLine();
  }
  // Reset even when Open fails, so the run button never stays disabled.
  profilerRunning_ = false;
  app_.windows->setProfilerRunnable(true);
}

void OrxProfilingRun::showLastLine() {
  app_.windows->scrollProfileTextToEnd();
}

void OrxProfilingRun::saveTrcProfile() {
  const char* name = app_.parameters->preferencesWindow->parameterSetChoice->text();
  const std::string folder =
      orx::trcTargetDirectory(app_.parameters->preferencesWindow->trcDirectoryOutput->value());
  // Without a selected set, the target path is built from an empty name.
  app_.windows->setProfileTarget(orx::trcPathForSet(folder, name ? name : ""));
  buildProfilerCommand();
  app_.windows->showProfileWindow();
}

void OrxProfilingRun::saveProfileOrImage() {
  // The Profiling module saves a TRC profile; every other module prepares the image save panel.
  if (app_.windows->shownModule() == EditorModule::profiling) saveTrcProfile();
  else app_.saveRoad->prepareSavePanel();
}
