/*
 * Answers the project document's questions about the application by forwarding each one to the
 * main window, the parameter sets or the open road. Parameter-set questions are read from the
 * Preferences window's "Parameter Set" choice. Each item of that choice carries its
 * OrxParameterSet as user data, so an index here means a place in that choice. Input-device
 * lookups collect a fresh device list on every call and hand it to the open road with a device
 * index. Output and blending settings combine the current set's values with the application's
 * shared colour state and save flags read from the preferences file.
 */
#include "app/ApplicationProjectEditor.h"

#include <FL/Fl_Preferences.H>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxOpenRoad.h"
#include "app/OrxParameterSets.h"
#include "app/OrxPreferencesWindow.h"
#include "app/inputDevices.h"
#include "app/preferenceValues.h"
#include "base/formatTables.h"
#include "engine/blend/blendingFromRecord.h"
#include "modules/ORXAlignerUI.h"
#include "image/colour/iccProfiles.h"
#include "projects/imageJobs.h"
#include "projects/projectRender.h"
#include "toolkit/choiceTables.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/findMenuItemIndex.h"
#include "views/navigatorUI.h"

// The application's own image list is returned by reference, so the project document edits it
// directly.
std::vector<orx::Image>& ApplicationProjectEditor::editorImages() { return app_.images; }
// These accessors dereference the main window's panel pointers, so they are valid only while the
// main window and its panels exist.
ORXAlignerUI& ApplicationProjectEditor::aligner() { return *app_.windows->aligner; }
ORXExposerUI& ApplicationProjectEditor::exposer() { return *app_.windows->exposer; }
ORXCompressorUI& ApplicationProjectEditor::compressor() { return *app_.windows->compressor; }
OrxWhiteBalanceTool& ApplicationProjectEditor::whiteBalanceTool() {
  return *app_.windows->whiteBalanceTool;
}
orx::PanoramaSwitches& ApplicationProjectEditor::panorama() { return app_.windows->navigator->panorama; }

std::string ApplicationProjectEditor::parameterSetName() {
  // text() gives null when the choice shows no item; the name is then empty.
  const char* label = app_.parameters->preferencesWindow->parameterSetChoice->text();
  return label ? label : "";
}

int ApplicationProjectEditor::parameterSetIndex(const std::string& name) {
  // thumbnailColour treats a negative result as a name that matches no set.
  return orx::findMenuItemIndex(app_.parameters->preferencesWindow->parameterSetChoice,
                                name.c_str());
}

int ApplicationProjectEditor::currentParameterSetIndex() {
  // The selected item's place in the choice, the same numbering parameterSetIndex and
  // restoreParameterSet use.
  return app_.parameters->preferencesWindow->parameterSetChoice->value();
}

// colour is left untouched when false is returned: the name matches no item, or the item carries
// no parameter set.
bool ApplicationProjectEditor::thumbnailColour(const std::string& name,
                                               orx::ThumbnailColour& colour) {
  const int index = parameterSetIndex(name);
  if (index < 0) return false;
  // The item's user data is taken to be its OrxParameterSet.
  const auto* set = static_cast<const OrxParameterSet*>(
      app_.parameters->preferencesWindow->parameterSetItems.userData(index));
  if (!set) return false;
  const ParameterSetValues v = set->values();
  // A negative inputFormat gives no label, and so does one at or past the bound, which is
  // inputFormatItems[0].size() minus one; with a bound of 5, only 0 to 4 are looked up.
  const bool listed = v.inputFormat >= 0 && v.inputFormat < orx::inputFormatItems[0].size() - 1;
  const char* format = listed ? orx::inputFormatItems[v.inputFormat].label() : nullptr;
  // The item's label may itself be null, which also leaves the format empty.
  colour.inputFormat = format ? format : "";
  colour.inputProfile = orx::listedProfileBytes(v.inputColourSpace);
  colour.displayProfile = orx::listedProfileBytes(v.displayColourSpace);
  colour.linearInput = v.inputTrc == 1;  // "(i) linear", second in the TRC list
  return true;
}

// The set named after the input device that deviceForExtension finds for the file's extension;
// when it finds none (negative), the name of the set chosen now.
std::string ApplicationProjectEditor::parameterSetFor(const std::string& path) {
  const std::vector<InputDevice> devices = app_.openRoad->collectInputDevices();
  const int device = orx::deviceForExtension(devices, orx::fileExtension(path));
  return device >= 0 ? devices[std::size_t(device)].label : parameterSetName();
}

namespace {

// The device of the set `index` of the "Parameter Set" choice; -1 when it is none.
int deviceOfSet(const std::vector<InputDevice>& devices, int index) {
  // A negative index never matches. When several devices carry the same index, the last one found
  // wins, because the loop keeps going after a match.
  int device = -1;
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (index >= 0 && devices[i].index == index) device = int(i);
  return device;
}

std::string choiceLabel(const Fl_Choice* choice) {
  // mvalue() is null when nothing is selected, and the label may be null; both give an empty
  // string.
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

// The save job writes "TIFF 16" for a set without a known output format, so its extension.
std::string outputExtensionOf(const OrxParameterSet* set) {
  // A label missing from outputFormats falls back to the extension of "TIFF 16", so the table must
  // hold that key or at() throws std::out_of_range.
  const auto format = orx::outputFormats.find(set ? choiceLabel(set->outputFormatChoice) : "");
  return format != orx::outputFormats.end() ? format->second.extension
                                            : orx::outputFormats.at("TIFF 16").extension;
}

}  // namespace

// The project names a set; the open road picks by input device, so the set's device is
// looked up, and a set that is no input device lets the first file choose.
ImageFormatHandler ApplicationProjectEditor::selectParameterSet(int index,
                                                               const std::string& firstPath) {
  const std::vector<InputDevice> devices = app_.openRoad->collectInputDevices();
  // A set with no input device arrives here as -1.
  return app_.openRoad->selectInputDevice(devices, deviceOfSet(devices, index), firstPath);
}

// The extension the output would get if the project's set index and first file were opened now.
std::string ApplicationProjectEditor::outputExtensionFor(int index, const std::string& firstPath) {
  const std::vector<InputDevice> devices = app_.openRoad->collectInputDevices();
  // Only the chosen set's index is used; a negative one falls back to the extension of the set
  // selected now.
  const int set =
      app_.openRoad->chooseInputDevice(devices, deviceOfSet(devices, index), firstPath).set;
  if (set < 0) return outputExtension();
  return outputExtensionOf(static_cast<const OrxParameterSet*>(
      app_.parameters->preferencesWindow->parameterSetItems.userData(set)));
}

void ApplicationProjectEditor::restoreParameterSet(int index) {
  // A negative index, as parameterSetIndex gives for an unknown name, changes nothing.
  if (index < 0) return;
  // The choice is moved first, so the show and apply calls after it work from the restored
  // selection.
  app_.parameters->preferencesWindow->parameterSetChoice->value(index);
  app_.parameters->showCurrentParameterSet();
  app_.parameters->applyParameterSet();
}

std::string ApplicationProjectEditor::shownModule() {
  // The names are the ones showModule accepts. Every module other than alignment and tone mapping,
  // profiling and save included, is reported as "ORXExposer".
  switch (app_.windows->standardRowModule()) {
    case EditorModule::alignment: return "ORXAligner";
    case EditorModule::toneMapping: return "ORXCompressor";
    default: return "ORXExposer";
  }
}

void ApplicationProjectEditor::showModule(const std::string& name) {
  OrxMainWindow& w = *app_.windows;
  // All three module buttons are cleared first, so no earlier button stays lit beside the module
  // shown next. Any name that is not one of the two listed shows HDR creation.
  for (Orx_Light_Button* button : {w.alignmentButton, w.hdriCreationButton, w.toneMappingButton})
    button->value(0);
  if (name == "ORXAligner") w.showModule(EditorModule::alignment);
  else if (name == "ORXCompressor") w.showModule(EditorModule::toneMapping);
  else w.showModule(EditorModule::hdrCreation);
}

void ApplicationProjectEditor::updateModules(bool align) { app_.openRoad->updateModules(align); }

void ApplicationProjectEditor::imagesOpened(const std::vector<std::string>& paths) {
  app_.openRoad->imagesOpened(paths);
}

void ApplicationProjectEditor::setTitle(const std::string& name) {
  // For example, a project "Beach" gets "Beach - " followed by the product-and-edition title.
  app_.windows->setTitle(name + " - " + app_.windowTitle);
}

bool ApplicationProjectEditor::chooseImageFiles(const std::string& title,
                                                std::vector<std::string>& paths) {
  return app_.openRoad->chooseImageFiles(title, paths);
}

void ApplicationProjectEditor::selectInputDevice(const std::string& firstPath) {
  const std::vector<InputDevice> devices = app_.openRoad->collectInputDevices();
  // The index passed is devices.size(), one past the last device, which no device holds;
  // selectParameterSet passes -1 for a set without a device instead.
  app_.openRoad->selectInputDevice(devices, int(devices.size()), firstPath);
}

std::string ApplicationProjectEditor::inputFormat() {
  const OrxParameterSet* set = app_.parameters->currentParameterSet();
  // With no current set, the input format is empty.
  return set ? choiceLabel(set->inputFormatChoice) : "";
}

std::string ApplicationProjectEditor::outputExtension() {
  return outputExtensionOf(app_.parameters->currentParameterSet());
}

bool ApplicationProjectEditor::confirmsOverwrite() { return app_.parameters->confirmsOverwrite(); }

void ApplicationProjectEditor::showEditor() { app_.windows->showEditor(); }
void ApplicationProjectEditor::rebuildViews() { app_.windows->navigator->rebuildViews(); }
void ApplicationProjectEditor::alignTripod() { app_.windows->aligner->alignTripod(); }

void ApplicationProjectEditor::closeProject() { app_.closeProject(); }

// The save panel writes its choices into the preferences as they change, so these are what
// it shows, with its defaults.
bool ApplicationProjectEditor::currentOutput(orx::ProjectOutput& output) {
  const OrxParameterSet* set = app_.parameters->currentParameterSet();
  if (!set) return false;
  const ParameterSetValues v = set->values();
  // The chosen output format's label, taken from the set's own choice, plus its stored values.
  output.choice = {choiceLabel(set->outputFormatChoice), v.outputColourSpace, v.outputTrc,
                   v.preserveInputProfile, v.inputFormat, v.inputColourSpace};
  // Cleared first, so that groups from an earlier call do not linger.
  output.compressionByGroup.clear();
  // The map is keyed by group, so formats that share a group write one entry with the same text.
  for (const auto& format : orx::outputFormats)
    output.compressionByGroup[format.second.group] =
        app_.parameters->compressionText(format.second.group);
  // A copy of the profile bytes the application keeps for the first opened image.
  output.embeddedProfile = app_.embeddedProfileBytes;
  output.displayDynamicRange = v.displayDynamicRange;
  Fl_Preferences& root = *app_.preferences;
  int flag = 0;
  // Fl_Preferences::get returns the default when the key is missing: metadata copying defaults to
  // on, the resolution override to off and both resolutions to "72".
  root.get("save_write_metadata_", flag, 1);
  output.save.copyMetadata = flag != 0;
  root.get("save_override_metadata_", flag, 0);
  output.save.overrideResolution = flag != 0;
  output.save.xResolution = orx::getText(root, "save_exif_xresolution_", "72");
  output.save.yResolution = orx::getText(root, "save_exif_yresolution_", "72");
  return true;
}

cmsHPROFILE ApplicationProjectEditor::inputProfile() { return app_.colourState.inputProfile(); }

// As applyParameterSet hands them to the panels.
bool ApplicationProjectEditor::blendingInputs(orx::BlendingInputs& inputs) {
  const OrxParameterSet* set = app_.parameters->currentParameterSet();
  if (!set) return false;
  const orx::ExposureRange range = app_.colourState.exposureRange();
  // The input format is read as an index into the set's input-format choice.
  const int format = set->inputFormatChoice->value();
  inputs.minResponse = range.minimum;
  inputs.maxResponse = range.maximum;
  // Indices below firstFloatInputFormat count as integer input.
  inputs.integerInput = format < orx::firstFloatInputFormat;
  // The separation module's Exif option is set only for the dcraw input format.
  inputs.separationExif = format == orx::dcrawInputFormat;
  return true;
}
