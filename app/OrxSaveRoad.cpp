/*
 * Saves the shown image from the save panel. saveAs shows the save module and prepares the panel,
 * opening the chooser when the panel has no path yet. chooseOutputFile runs the file chooser until
 * the user picks a new name or agrees to overwrite one, settling the format from the typed
 * extension, and records an agreed name in agreedOverwrite_; saveImage uses that name for exactly
 * one save. saveImage, startSaveImage and saveImageTo each create a temporary file and hand it to
 * runSaveJob, which reads the settings on the GUI thread and then renders and writes in a
 * background task. lastSaveFolder_ carries the folder of the last written file to the next
 * chooser.
 */
#include "app/OrxSaveRoad.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <unistd.h>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxParameterSets.h"
#include "app/overwriteDialogUI.h"
#include "app/preferenceValues.h"
#include "image/export/saveJob.h"
#include "app/savePanelUI.h"
#include "base/formatMessage.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/shownText.h"
#include "base/temporaryFiles.h"
#include "engine/render/renderPasses.h"
#include "image/colour/iccProfiles.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/averageBlendingUI.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Progress.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/findMenuItemIndex.h"
#include "views/OrxImageNavigator.h"
#include "views/navigatorUI.h"

namespace {

// Gives an empty string when nothing is chosen or the entry has no label, so callers can pass the
// result straight to comparisons and table lookups.
const char* chosenFormat(Orx_Choice* choice) {
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

}  // namespace

// The overwrite dialog is built once here and deleted by the destructor; copying is deleted, so
// there is only one owner.
OrxSaveRoad::OrxSaveRoad(OrxApplication& app) : overwriteDialog(new overwriteDialogUI), app_(app) {}

OrxSaveRoad::~OrxSaveRoad() { delete overwriteDialog; }

void OrxSaveRoad::saveAs() {
  app_.windows->showModule(EditorModule::save);
  prepareSavePanel();
}

void OrxSaveRoad::prepareSavePanel() {
  OrxParameterSets& sets = *app_.parameters;
  savePanelUI* savePanel = app_.windows->savePanel;
  sets.lendOutputControls(savePanel->outputDeviceSlot, savePanel->compressionSlot);
  // The set's compressions show while the chooser asks for a name, not the first page's.
  if (OrxParameterSet* set = sets.currentParameterSet())
    sets.showFormatPage(chosenFormat(set->outputFormatChoice));
  savePanel->redraw();
  // An empty path field fires the Browse button's callback as if it had been pressed, so a fresh
  // Save As asks for a name at once; a panel that already shows a path keeps it.
  if (!*savePanel->saveImageAsOutput->value()) savePanel->saveBrowseButton->do_callback();
}

void OrxSaveRoad::browseSavePath() {
  OrxParameterSet* set = app_.parameters->currentParameterSet();
  // Without a current set there is no format choice to drive the chooser, so nothing happens.
  if (!set) return;
  savePanelUI* savePanel = app_.windows->savePanel;
  std::string path = savePanel->saveImageAsOutput->value();
  if (!chooseOutputFile(set->outputFormatChoice, path, _("Save Image"))) return;
  Orx_Output* field = savePanel->saveImageAsOutput;
  field->value(path.c_str());
  // Moving the cursor to the end keeps the file name, the tail of a long path, visible in the
  // field.
  field->position(field->size(), field->size());
}

bool OrxSaveRoad::chooseOutputFile(Orx_Choice* formats, std::string& path, const char* title) {
  // The folder of this run's last save comes first; otherwise the stored preference is used, and
  // "." when that is unset.
  const std::string directory =
      lastSaveFolder_.empty() ? orx::getText(*app_.preferences, "input_file_chooser_dir_", ".")
                              : lastSaveFolder_;
  std::string filter;
  // The loop stops at size() - 1 because an FLTK menu array ends with an empty terminating item,
  // which size() counts. Each label found in outputFormats adds a line "label
  // description<TAB>glob"; unknown labels add nothing.
  for (int i = 0; i < formats->size() - 1; ++i) {
    const char* key = formats->menu()[i].label();
    const auto row = key ? orx::outputFormats.find(key) : orx::outputFormats.end();
    if (row == orx::outputFormats.end()) continue;
    filter += std::string(key) + " " + row->second.filter + "\t" + row->second.glob + "\n";
  }
  // The preset is the current file name without its last extension: "/x/out.tif" gives "out", and
  // "a.b.tif" keeps "a.b".
  std::string preset = orx::fileNameOfPath(path);
  const std::size_t dot = preset.rfind('.');
  if (dot != std::string::npos) preset.erase(dot);

  orx::FileChooser* chooser = orx::FileChooser::instance();
  const std::string setFormat = chosenFormat(formats);
  std::string chosen;
  for (;;) {
    const char* picked = chooser->run(title, filter.c_str(), formats->value(), 4,
                                      directory.c_str(), preset.c_str());
    if (!picked) return false;  // cancelled: the previous path stays
    chosen = picked;
    // The filter left selected in the chooser becomes the format choice first, so formatOfFileName
    // can weigh it against the typed extension and the set's own format.
    formats->value(chooser->filter_value());
    // The extension typed decides over the filter left selected: "a.jpg" is a JPEG file.
    std::vector<std::string> order;
    for (int i = 0; i < formats->size() - 1; ++i)
      if (const char* label = formats->menu()[i].label()) order.push_back(label);
    const std::string format =
        orx::formatOfFileName(chosen, chosenFormat(formats), setFormat, order);
    // An empty format means the extension belongs to no output format. The user may keep the
    // selected filter's format; Cancel reopens the chooser with the same folder and preset.
    if (format.empty()) {
      const std::string question = orx::formatMessage(
          _("\"%s\" ends in an extension that none of the output formats uses.\n"
            "Save it as %s all the same?"),
          orx::shownText(orx::fileNameOfPath(chosen)), chosenFormat(formats));
      const orx::Answer answer = orx::choice(
          question, {{orx::Answer::cancel, _("Cancel")}, {orx::Answer::save, _("Save")}});
      if (answer != orx::Answer::save) continue;
    } else {
      formats->value(orx::findMenuItemIndex(formats, format.c_str()));
    }
    // The choice's callback runs as though the user had picked the format. The matching format
    // page is then shown, and that format's default extension is handed to withDefaultExtension.
    formats->do_callback();
    const auto row = orx::outputFormats.find(chosenFormat(formats));
    if (row != orx::outputFormats.end()) {
      app_.parameters->showFormatPage(row->first);
      chosen = orx::withDefaultExtension(chosen, row->second.extension);
    }
    // A name that does not exist yet ends the loop. An existing one needs confirmOverwrite, and a
    // refusal reopens the chooser.
    if (access(chosen.c_str(), F_OK) != 0) break;
    if (confirmOverwrite()) {
      // Remembered so that saveImage does not ask a second time about the same path.
      agreedOverwrite_ = chosen;
      break;
    }
  }
  path = chosen;
  // Only a completed choice stores its folder; a cancel has already returned.
  app_.preferences->set("output_file_chooser_dir_", orx::folderOfPath(path).c_str());
  return true;
}

bool OrxSaveRoad::confirmOverwrite() {
  // The check box mirrors the set's flag. When asking is off the answer is yes and the dialog
  // never shows.
  overwriteDialog->dontAskAgainCheck->value(!app_.parameters->confirmsOverwrite());
  bool overwrite = true;
  if (!overwriteDialog->dontAskAgainCheck->value()) {
    overwriteDialog->position((Fl::w() - overwriteDialog->w()) / 2,
                              (Fl::h() - overwriteDialog->h()) / 2);
    Fl_Widget* pressed = nullptr;
    // Captures nothing, so it converts to an FLTK callback pointer. It records the pressed button
    // through its user data and does nothing when that data is null.
    auto onPressed = [](Fl_Widget* w, void* data) {
      if (data) *static_cast<Fl_Widget**>(data) = w;
    };
    overwriteDialog->overwriteButton->callback(onPressed, &pressed);
    overwriteDialog->overwriteCancelButton->callback(onPressed, &pressed);
    overwriteDialog->show();  // may dispatch events before it returns
    while (overwriteDialog->shown() && !pressed) Fl::wait(0.1);
    // The user data, which points at the local `pressed`, is cleared before that variable goes out
    // of scope, so a later click writes nowhere.
    overwriteDialog->overwriteButton->callback(onPressed, nullptr);
    overwriteDialog->overwriteCancelButton->callback(onPressed, nullptr);
    overwrite = pressed == overwriteDialog->overwriteButton;
    overwriteDialog->hide();
  }
  // The box's state is written back whatever the answer, so ticking it during a cancelled
  // overwrite still stops later questions.
  app_.parameters->setConfirmsOverwrite(!overwriteDialog->dontAskAgainCheck->value());
  return overwrite;
}

// The filter accepts every file. A pick that fails the X_OK check gets an alert and leaves the
// panel's application unchanged.
void OrxSaveRoad::chooseApplication() {
  const std::string filter = std::string(_("Application")) + "\t*\n";
  orx::FileChooser* chooser = orx::FileChooser::instance();
  const char* picked = chooser->run(_("Choose application"), filter.c_str(), 0, 0, ".", nullptr);
  if (!picked) return;
  if (access(picked, X_OK) != 0) {
    orx::alert(
        orx::formatMessage(_("\"%s\" is not a program that can be run."), orx::shownText(picked)));
    return;
  }
  app_.windows->savePanel->setApplication(picked);
}

void OrxSaveRoad::saveImage() {
  const savePanelUI* savePanel = app_.windows->savePanel;
  const std::string path = savePanel->saveImageAsOutput->value();
  // An empty path field means nothing to save, and nothing is asked.
  if (path.empty()) return;
  // A name agreed to in the chooser covers the one save that follows it.
  const bool agreed = path == agreedOverwrite_;
  agreedOverwrite_.clear();
  if (!agreed && access(path.c_str(), F_OK) == 0 && !confirmOverwrite()) return;
  std::string temporary, error;
  if (!orx::createTemporaryFile(path, temporary, error)) {
    failed(error);
    return;
  }
  app_.parameters->savePreferences();
  const bool written = runSaveJob(path, temporary);
  // The program is started only when the file was written, the open-with box is ticked and an
  // application is set. If it fails to start, the file still counts as saved and only the alert
  // tells the user.
  if (!written || !savePanel->openWithCheck->value() || !*savePanel->applicationOutput->value())
    return;
  std::string why;
  if (!orx::openWithApplication(savePanel->applicationOutput->value(), path, why))
    orx::alert(orx::formatMessage(
                   _("\"%s\" was saved, but the program chosen to open it did not start."),
                   orx::shownText(path)) +
               "\n" + why);
}

bool OrxSaveRoad::startSaveImage() {
  // Unlike saveImage, this asks no overwrite question and opens no program afterwards.
  return saveImageTo(app_.windows->saveTarget());
}

bool OrxSaveRoad::saveImageTo(const std::string& path) {
  std::string temporary, error;
  if (!orx::createTemporaryFile(path, temporary, error)) {
    failed(error);
    return false;
  }
  return runSaveJob(path, temporary);
}

// The status line no longer says that an earlier save succeeded.
void OrxSaveRoad::failed(const std::string& message) {
  orx::Progress::instance()->finish();
  orx::alert(message);
}

bool OrxSaveRoad::runSaveJob(const std::string& path, const std::string& temporary) {
  OrxMainWindow& w = *app_.windows;
  // With no image loaded, or while another background task is not idle, the temporary file is
  // removed and nothing is written; both checks come before any settings are read.
  if (w.exposer->imageWidth() == 0 || taskState != taskIdle) {
    orx::removeTemporaryFile(temporary);
    return false;
  }
  const orx::SaveSettings s = saveSettings(path, temporary);
  // A set saveRenderer replaces the render passes; otherwise the lambda holds its own copy of the
  // Navigator's render settings.
  orx::SaveRenderer renderer = saveRenderer;
  if (!renderer) {
    // Taken here, on the GUI thread: the user may change the panels while the job runs.
    const orx::RenderSettings settings = w.navigator->renderSettings();
    renderer = [settings](std::vector<orx::SaveLevel>& output, const orx::PreviewGeometry& tiles,
                          std::string& error) {
      return orx::renderImage(settings, output, tiles, error);
    };
  }
  // If the task body never runs, the outcome stays cancelled, and neither an alert nor a status
  // message appears.
  orx::SaveOutcome outcome = orx::SaveOutcome::cancelled;
  std::string error;
  orx::runInBackground([&] {
    outcome = orx::renderAndWriteImage(s, app_.colourState.inputProfile(), renderer, error);
  });
  // A task refused because another one runs leaves its file behind.
  orx::removeTemporaryFile(temporary);
  // A failure without a message of its own gets a generic one that names the path.
  if (outcome == orx::SaveOutcome::failed)
    failed(error.empty() ? orx::formatMessage(_("\"%s\" could not be saved."), orx::shownText(path))
                         : error);
  // A written file's folder becomes the next chooser's start. An error that remains after a write
  // means the metadata was left out; the status says so, and the alert below gives the reason.
  if (outcome == orx::SaveOutcome::written) {
    lastSaveFolder_ = orx::folderOfPath(path);
    // A picture without the metadata asked for is no plain success; the alert says why.
    orx::Progress::instance()->announce(orx::formatMessage(
        error.empty() ? _("Saved \"%s\".") : _("Saved \"%s\" without its metadata."),
        orx::shownText(path)));
  }
  if (outcome == orx::SaveOutcome::written && !error.empty()) orx::alert(error);
  return outcome == orx::SaveOutcome::written;
}

// The panel, the current set and the compressions, read here on the GUI thread because
// the job runs while the user may change them.
orx::SaveSettings OrxSaveRoad::saveSettings(const std::string& path,
                                               const std::string& temporary) {
  const OrxMainWindow& w = *app_.windows;
  const savePanelUI* savePanel = w.savePanel;
  const std::vector<unsigned char>& embedded = app_.embeddedProfileBytes;
  orx::SaveSettings s;
  s.path = path;
  s.temporaryPath = temporary;
  s.width = w.exposer->imageWidth();
  s.height = w.exposer->imageHeight();
  s.orientation = shownOrientation(*w.exposer);
  s.panorama = w.navigator->scene.pano360;
  const DisplayLut& shown = w.navigator->navigator->lut;
  // The Navigator LUT's black and white levels travel with the job as the shown display levels.
  s.displayLevels = {shown.blackLevel, shown.whiteLevel};
  // Without a current set, the default OutputChoice is applied.
  orx::OutputChoice choice;
  if (OrxParameterSet* set = app_.parameters->currentParameterSet()) {
    const ParameterSetValues v = set->values();
    choice = {chosenFormat(set->outputFormatChoice), v.outputColourSpace, v.outputTrc,
              v.preserveInputProfile, v.inputFormat, v.inputColourSpace};
  }
  orx::applyOutputChoice(s, choice, embedded);
  // The compression text is taken for the group of whatever format applyOutputChoice settled on.
  s.compression = app_.parameters->compressionText(orx::outputFormats.at(s.format).group);
  s.copyMetadata = savePanel->copyMetadataCheck->value();
  s.metadataSource = metadataSourcePath();
  s.overrideResolution = savePanel->overrideCheck->value();
  s.xResolution = savePanel->exifXResolutionInput->value();
  s.yResolution = savePanel->exifYResolutionInput->value();
  return s;
}

std::string OrxSaveRoad::metadataSourcePath() {
  ORXExposerUI& exposer = *app_.windows->exposer;
  // Empty when the exposer holds no images; otherwise the file of the Average list's first row.
  if (exposer.imageCount() == 0) return "";
  return exposer.average()->row(0)->image.fileName();
}
