// The save road of the application object: preparing the save panel, choosing the output
// file and the program that opens it, and running the save job as a background task.
#include "app/OrxApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <unistd.h>


#include "app/OrxPreferencesWindow.h"
#include "app/overwriteDialogUI.h"
#include "app/preferenceValues.h"
#include "app/saveRoad.h"
#include "app/savePanelUI.h"
#include "base/formatMessage.h"
#include "base/formatTables.h"
#include "base/paths.h"
#include "base/i18n.h"
#include "engine/render/renderPasses.h"
#include "image/colour/iccProfiles.h"
#include "image/params/OrxParameterSet.h"
#include "modules/ORXExposerUI.h"
#include "modules/Orx_Expose_Layer.h"
#include "modules/averageBlendingUI.h"
#include "toolkit/OrxWidgetBrowser.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Group.h"
#include "toolkit/Orx_Input_Slider.h"
#include "toolkit/Orx_Int_Input.h"
#include "toolkit/Orx_Output.h"
#include "toolkit/Orx_Round_Button.h"
#include "toolkit/Orx_Value_Input.h"
#include "toolkit/backgroundTask.h"
#include "toolkit/choiceTables.h"
#include "views/navigatorUI.h"

namespace {

std::string writeFailure(const std::string& path) {
  return orx::formatMessage(_("Can't write to \"%s\".\nMake sure you have permission to write to the file."),
                path);
}

// Moves `block` into `slot` at the slot's origin, keeping its size.
void borrow(Fl_Group* slot, Fl_Widget* block) {
  // add takes the block out of the group that held it before; the block stays in the slot until
  // another group adds it.
  slot->add(block);
  block->position(slot->x(), slot->y());
}

// The index of `group` among the File Format page's items ("RGBE" ... "JPEG"), -1 if none.
int formatPageIndex(const std::string& group) {
  // The table ends at the first item without a label.
  for (int i = 0; orx::fileFormatPageItems[i].label(); ++i)
    if (group == orx::fileFormatPageItems[i].label()) return i;
  return -1;
}

const char* chosenFormat(Orx_Choice* choice) {
  const Fl_Menu_Item* item = choice->mvalue();
  // Gives "" when nothing is chosen, so lookups in outputFormats simply find nothing.
  return item && item->label() ? item->label() : "";
}

}  // namespace

void OrxApplication::prepareSavePanel() {
  OrxPreferencesWindow& w = *preferencesWindow;
  if (OrxParameterSet* set = currentParameterSet()) {
    borrow(savePanel->outputDeviceSlot, set->outputDevice);
    // While its output-device block is shown in the save panel, the set's format choice is
    // deactivated.
    set->outputFormatChoice->deactivate();
  }
  borrow(savePanel->compressionSlot, w.compressionGroups);
  savePanel->redraw();
  // With no path yet, the Browse handler runs at once, as if the button had been pressed.
  if (!*savePanel->saveImageAsOutput->value()) savePanel->saveBrowseButton->do_callback();
  if (OrxParameterSet* set = currentParameterSet()) {
    const auto row = orx::outputFormats.find(chosenFormat(set->outputFormatChoice));
    if (row != orx::outputFormats.end()) {
      const int page = formatPageIndex(row->second.group);
      if (page >= 0) w.fileFormatChoice->value(page);
      // The page callback runs even when the format's group matches no page, and then the page
      // stays unchanged.
      w.fileFormatChoice->do_callback();
    }
  }
}

void OrxApplication::browseSavePath() {
  OrxParameterSet* set = currentParameterSet();
  if (!set) return;
  std::string path = savePanel->saveImageAsOutput->value();
  if (!chooseOutputFile(set->outputFormatChoice, path, _("Save Image"))) return;
  Orx_Output* field = savePanel->saveImageAsOutput;
  field->value(path.c_str());
  // Cursor and mark at the end show the tail of a long path, that is, the file name.
  field->position(field->size(), field->size());
}

bool OrxApplication::chooseOutputFile(Orx_Choice* formats, std::string& path, const char* title) {
  const std::string directory = orx::getText(*preferences, "input_file_chooser_dir_", ".");
  std::string filter;
  // size() counts the menu's terminating item, hence the -1. Formats missing from outputFormats
  // get no filter line; each other format adds "<label> <filter>\t<glob>" and a newline.
  for (int i = 0; i < formats->size() - 1; ++i) {
    const char* key = formats->menu()[i].label();
    const auto row = key ? orx::outputFormats.find(key) : orx::outputFormats.end();
    if (row == orx::outputFormats.end()) continue;
    filter += std::string(key) + " " + row->second.filter + "\t" + row->second.glob + "\n";
  }
  std::string preset = orx::fileNameOfPath(path);
  const std::size_t dot = preset.rfind('.');
  // Only the last extension is cut: "shot.tif" gives "shot", "a.tar.gz" gives "a.tar".
  if (dot != std::string::npos) preset.erase(dot);

  orx::FileChooser* chooser = orx::FileChooser::instance();
  std::string chosen;
  for (;;) {
    const char* picked = chooser->run(title, filter.c_str(), formats->value(), 4,
                                      directory.c_str(), preset.c_str());
    if (!picked) return false;  // cancelled: the previous path stays
    chosen = picked;
    // The filter the user finished on becomes the format choice, and its callback runs as if the
    // user had picked it.
    formats->value(chooser->filter_value());
    formats->do_callback();
    const auto row = orx::outputFormats.find(chosenFormat(formats));
    if (row != orx::outputFormats.end()) {
      const int page = formatPageIndex(row->second.group);
      if (page >= 0) preferencesWindow->fileFormatChoice->value(page);
      preferencesWindow->fileFormatChoice->do_callback();
      chosen = orx::withDefaultExtension(chosen, row->second.extension);
    }
    // Ends when the file does not exist or overwriting is confirmed; a refusal reopens the
    // chooser.
    if (access(chosen.c_str(), F_OK) != 0 || confirmOverwrite()) break;
  }
  path = chosen;
  // The stored folder is the one of the accepted file.
  preferences->set("output_file_chooser_dir_", orx::folderOfPath(path).c_str());
  return true;
}

bool OrxApplication::confirmOverwrite() {
  Orx_Check_Button* confirm = preferencesWindow->confirmOverwriteCheck;
  // The dialog's check shows the inverse of the Preferences window's confirm option.
  overwriteDialog->dontAskAgainCheck->value(!confirm->value());
  bool overwrite = true;
  if (!overwriteDialog->dontAskAgainCheck->value()) {
    overwriteDialog->position((Fl::w() - overwriteDialog->w()) / 2,
                              (Fl::h() - overwriteDialog->h()) / 2);
    Fl_Widget* pressed = nullptr;
    // The lambda captures nothing, so it converts to a plain callback; it records the pressed
    // widget through the data pointer.
    auto onPressed = [](Fl_Widget* w, void* data) {
      if (data) *static_cast<Fl_Widget**>(data) = w;
    };
    overwriteDialog->overwriteButton->callback(onPressed, &pressed);
    overwriteDialog->overwriteCancelButton->callback(onPressed, &pressed);
    overwriteDialog->show();  // may dispatch events before it returns
    while (overwriteDialog->shown() && !pressed) Fl::wait(0.1);
    // The callbacks' data is set back to null so later presses never write to the local `pressed`
    // after this method returns.
    overwriteDialog->overwriteButton->callback(onPressed, nullptr);
    overwriteDialog->overwriteCancelButton->callback(onPressed, nullptr);
    overwrite = pressed == overwriteDialog->overwriteButton;
    overwriteDialog->hide();
  }
  // Read after the dialog, so ticking the check there turns the confirm option off in the
  // preferences and the Preferences window alike; when the dialog is skipped the answer is
  // overwrite.
  const int ask = !overwriteDialog->dontAskAgainCheck->value();
  Fl_Preferences parameter(*preferences, "parameter");
  parameter.set("param_confirm_overwrite_", ask);
  confirm->value(ask);
  return overwrite;
}

void OrxApplication::chooseApplication() {
  const std::string filter = std::string(_("Application")) + "\t*\n";
  orx::FileChooser* chooser = orx::FileChooser::instance();
  const char* picked = chooser->run(_("Choose application"), filter.c_str(), 0, 0, ".", nullptr);
  if (!picked) return;
  // A picked file this user cannot execute is refused with an alert, and the stored application
  // stays.
  if (access(picked, X_OK) != 0) {
    orx::alert(orx::formatMessage(_("\"%s\" is not a program that can be run."), picked));
    return;
  }
  savePanel->setApplication(picked);
}

void OrxApplication::compressionText(const char* group, std::string& text) {
  OrxPreferencesWindow& w = *preferencesWindow;
  text.clear();
  const int page = formatPageIndex(group);
  // `text` stays empty for an unknown group, a page without a group, or a page with no set button.
  if (page < 0 || page >= w.compressionGroups->children()) return;
  Fl_Group* g = w.compressionGroups->child(page)->as_group();
  if (!g) return;
  // find returns children() when the slider is not in the group; a page holding the slider reports
  // the quality as a whole number.
  if (g->find(w.jpegQualitySlider) < g->children()) {
    text = std::to_string(int(w.jpegQualitySlider->input->value()));
    return;
  }
  for (const CompressionButton& b : w.compressionButtons)
    if (b.button && b.button->parent() == g && b.button->value()) text = b.button->label();
}

void OrxApplication::saveImage() {
  const std::string path = savePanel->saveImageAsOutput->value();
  if (path.empty()) return;
  // Stale temporaries in the target folder are removed before a new one is made beside the target.
  orx::removeStaleTemporaryFiles(orx::folderOfPath(path));
  std::string temporary, reason;
  if (!orx::createTemporaryFile(path, temporary, reason)) {
    orx::alert(writeFailure(path));
    return;
  }
  // Preferences are saved before the job starts, whatever its outcome.
  savePreferences();
  const bool written = startSaveImage(temporary);
  // The image is opened only when it was written, the option is on and an application is set.
  if (written && savePanel->openWithCheck->value() && *savePanel->applicationOutput->value())
    orx::openWithApplication(savePanel->applicationOutput->value(), path);
}

// Works like saveImage without saving the preferences or opening the result.
bool OrxApplication::startSaveImage() {
  const std::string path = savePanel->saveImageAsOutput->value();
  orx::removeStaleTemporaryFiles(orx::folderOfPath(path));
  std::string temporary, reason;
  if (!orx::createTemporaryFile(path, temporary, reason)) {
    orx::alert(writeFailure(path));
    return false;
  }
  return startSaveImage(temporary);
}

bool OrxApplication::startSaveImage(const std::string& temporary) {
  const std::string path = savePanel->saveImageAsOutput->value();
  // Without an image or while another task runs, the temporary is removed and nothing is started.
  if (exposer->imageWidth() == 0 || taskState != taskIdle) {
    orx::removeTemporaryFile(temporary);
    return false;
  }
  const orx::SaveSettings s = saveSettings(path, temporary);
  // A renderer set in saveRenderer is used as it stands; only without one are the navigator's
  // settings taken.
  orx::SaveRenderer renderer = saveRenderer;
  if (!renderer) {
    // Taken here, on the GUI thread: the user may change the panels while the job runs.
    const orx::RenderSettings settings = navigator->renderSettings();
    renderer = [settings](std::vector<orx::SaveLevel>& output, const orx::PreviewGeometry& tiles,
                          std::string& error) {
      return orx::renderImage(settings, output, tiles, error);
    };
  }
  // Starts as cancelled, so when the body never runs the method returns false and shows no alert.
  orx::SaveOutcome outcome = orx::SaveOutcome::cancelled;
  std::string error;
  orx::runInBackground([&] {
    outcome = orx::renderAndWriteImage(s, colourState.inputProfile(), renderer, error);
  });
  // A task refused because another one runs leaves its file behind.
  orx::removeTemporaryFile(temporary);
  // A failure shows the write message followed by the job's error; a written image with an error
  // shows the error alone.
  if (outcome == orx::SaveOutcome::failed) orx::alert(writeFailure(path) + "\n" + error);
  if (outcome == orx::SaveOutcome::written && !error.empty()) orx::alert(error);
  return outcome == orx::SaveOutcome::written;
}

// The panel, the current set and the compressions, read here on the GUI thread because
// the job runs while the user may change them.
orx::SaveSettings OrxApplication::saveSettings(const std::string& path,
                                               const std::string& temporary) {
  orx::SaveSettings s;
  s.path = path;
  s.temporaryPath = temporary;
  s.width = exposer->imageWidth();
  s.height = exposer->imageHeight();
  if (OrxParameterSet* set = currentParameterSet()) {
    s.format = chosenFormat(set->outputFormatChoice);
    s.outputColourSpace = set->outputColorSpaceChoice->value();
    const Fl_Menu_Item* trc = set->outputTrcChoice->mvalue();
    // Output is linear only when the TRC item's label equals the translated "(i) linear".
    s.linearOutput = trc && trc->label() && std::string(trc->label()) == _("(i) linear");
    // Preserving needs both the check and embedded profile bytes; without bytes the listed profile
    // of the colour space is used.
    s.preserveInputProfile = set->preserveInputProfileCheck->value() && !embeddedProfileBytes.empty();
  }
  // An empty or unknown format, including no current set, falls back to "TIFF 16".
  if (orx::outputFormats.find(s.format) == orx::outputFormats.end()) s.format = "TIFF 16";
  compressionText(orx::outputFormats.at(s.format).group, s.compression);
  if (s.preserveInputProfile) s.outputProfileBytes = embeddedProfileBytes;
  else s.outputProfileBytes = orx::listedProfileBytes(s.outputColourSpace);
  s.copyMetadata = savePanel->copyMetadataCheck->value();
  s.metadataSource = metadataSourcePath();
  s.overrideResolution = savePanel->overrideCheck->value();
  s.xResolution = savePanel->exifXResolutionInput->value();
  s.yResolution = savePanel->exifYResolutionInput->value();
  return s;
}

std::string OrxApplication::metadataSourcePath() {
  // The metadata comes from the first row of the average; without images the source is empty.
  if (exposer->imageCount() == 0) return "";
  return exposer->average()->row(0)->image.fileName();
}
