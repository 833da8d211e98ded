// The roads by which images reach the editor (the Open command, drops on the image lists,
// the command line), the input device and embedded profile they pick, handing the images
// to the module panels, and the commands that change the loaded set as a whole.
#include "app/OrxApplication.h"

#include <FL/Fl.H>
#include <FL/Fl_Preferences.H>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/OrxPreferencesWindow.h"
#include "app/inputDevices.h"
#include "app/mainMenu.h"
#include "app/preferenceValues.h"
#include "base/ExiftoolRedirector.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "image/colour/iccProfiles.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "image/params/OrxParameterSet.h"
#include "image/raw/rawDecoder.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/tripodAlignment.h"
#include "modules/refreshHistograms.h"
#include "modules/trcWindow.h"
#include "projects/OrxProjectManager.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Check_Button.h"
#include "toolkit/Orx_Choice.h"
#include "toolkit/Orx_Double_Window.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/Preview.h"
#include "views/navigatorUI.h"

using orx::mainMenu;

namespace {

// The views leave the no-images state: no label over the canvases, controls usable.
void activateViews(navigatorUI& views) {
  // Each view drops its no-images label and becomes usable again; the whole group is redrawn at
  // the end so that the cleared labels disappear from the canvases.
  views.navigator->label(nullptr);
  views.navigator->activate();
  views.navigatorGroup->activate();
  Preview* preview = views.preview;
  preview->scroll->label(nullptr);
  preview->scroll->activate();
  preview->thumbnail->activate();
  preview->zoomGroup->activate();
  preview->readoutGroup->activate();
  views.redraw();
}

std::string chosenLabel(const Orx_Choice* choice) {
  // mvalue() is null when no item is chosen, and an item may have no label; both cases give an
  // empty string instead of a null pointer passed to std::string.
  const Fl_Menu_Item* item = choice->mvalue();
  return item && item->label() ? item->label() : "";
}

void setMenuItems(bool active, std::initializer_list<orx::MainMenuEntry> entries) {
  // Every listed entry is switched the same way: all are activated when `active` is true, all are
  // deactivated otherwise.
  for (orx::MainMenuEntry e : entries) {
    if (active) mainMenu[e].activate();
    else mainMenu[e].deactivate();
  }
}

// The built-in profile that the Exif colour space tags name; null when they name none.
orx::Profile profileOfExifTags(const std::string& output) {
  // Expects exiftool's short "Tag: value" lines with numeric values. Only the first "ColorSpace:"
  // counts, and its absence means no built-in profile.
  const std::size_t colourSpace = output.find("ColorSpace:");
  if (colourSpace == std::string::npos) return nullptr;
  int code = 0;
  // Skips the 11 characters of "ColorSpace:" and reads an integer. A value that does not parse
  // leaves `code` at 0, which matches none of the cases, so the result is null. For example,
  // "ColorSpace: 2" gives Adobe RGB.
  std::istringstream(output.substr(colourSpace + 11)) >> code;
  if (code == 1) return orx::createSrgbProfile();
  if (code == 2) return orx::createAdobeRgbProfile();
  // Any code other than 1, 2 and 65535 gives null; only 65535 goes on to consult the InteropIndex
  // tag.
  if (code != 65535) return nullptr;
  const std::size_t interop = output.find("InteropIndex:");
  if (interop == std::string::npos) return nullptr;
  std::string word;
  // Skips the 13 characters of "InteropIndex:" and reads one word. "ColorSpace: 65535" followed by
  // "InteropIndex: R03" gives Adobe RGB; any other word gives null.
  std::istringstream(output.substr(interop + 13)) >> word;
  return word == "R03" ? orx::createAdobeRgbProfile() : nullptr;
}

// Takes back what the Navigator's no-images state set: the labels, the inactive displays and
// the preview's controls.
void showImageViews(navigatorUI& views) {
  Preview& preview = *views.preview;
  // Both displays are cleared, activated and redrawn in the same way, so the navigator and the
  // preview's scroll area leave the no-images state together.
  for (Fl_Widget* display : {static_cast<Fl_Widget*>(views.navigator),
                             static_cast<Fl_Widget*>(preview.scroll)}) {
    display->label(nullptr);
    display->activate();
    display->redraw();
  }
  views.navigatorGroup->activate();
  // Turns the thumbnail's view rectangle back on. activateViews does not set this flag.
  preview.thumbnail->showViewRect = true;
  preview.thumbnail->activate();
  preview.thumbnail->redraw();
  preview.zoomGroup->activate();
  preview.readoutGroup->activate();
}

}  // namespace

std::vector<InputDevice> OrxApplication::collectInputDevices() {
  const OrxPreferencesWindow& w = *preferencesWindow;
  std::vector<orx::InputSet> sets;
  // One input set per parameter-set item, in item order: the set's name and the label of its
  // chosen input format, empty when none is chosen.
  for (int i = 0; i < w.parameterSetItems.size(); ++i) {
    const auto* set = static_cast<const OrxParameterSet*>(w.parameterSetItems.userData(i));
    sets.push_back({w.parameterSetItems.label(i), chosenLabel(set->inputFormatChoice)});
  }
  // The custom-devices and raw-in-TIFF checks of the Preferences window also decide which devices
  // the list offers.
  return orx::inputDevices(sets, w.customDevicesCheck->value() != 0,
                           w.rawInTifCheck->value() != 0);
}

bool OrxApplication::runImageChooser(const std::string& title,
                                     const std::vector<InputDevice>& devices,
                                     std::vector<std::string>& paths, int& filterIndex) {
  const int current = preferencesWindow->parameterSetChoice->value();
  int initialFilter = 0;
  // The chooser opens with the filter of the device that belongs to the current parameter set. If
  // several devices share that set, the last match wins; with no match, filter 0 is used.
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i].index == current) initialFilter = int(i);
  // Starts in the folder remembered from the last choice, or in the current directory made
  // absolute.
  const std::string directory =
      orx::getText(*preferences, "input_file_chooser_dir_", orx::absolutePath("."));
  orx::FileChooser* chooser = orx::FileChooser::instance();
  if (!chooser->run(title.c_str(), orx::chooserFilterText(devices).c_str(), initialFilter, 2,
                    directory.c_str(), nullptr))
    return false;
  // `paths` is only touched after the chooser returns successfully; a cancelled run leaves it as
  // the caller passed it.
  paths.clear();
  for (int i = 0; i < chooser->count(); ++i) paths.push_back(chooser->filename(i));
  filterIndex = chooser->filter_value();
  // A confirmed chooser with no selected file also counts as no choice.
  return !paths.empty();
}

bool OrxApplication::chooseImageFiles(const std::string& title, std::vector<std::string>& paths) {
  const std::vector<InputDevice> devices = collectInputDevices();
  int filterIndex = 0;
  // `paths` is cleared on failure so that the caller never sees files left over from an earlier
  // call.
  if (!runImageChooser(title, devices, paths, filterIndex)) {
    paths.clear();
    return false;
  }
  selectInputDevice(devices, filterIndex, paths.front());
  // Remembers the folder of the first chosen file for the next chooser run.
  preferences->set("input_file_chooser_dir_", orx::folderOfPath(paths.front()).c_str());
  return true;
}

void OrxApplication::selectInputDevice(const std::vector<InputDevice>& devices, int filterIndex,
                                       const std::string& firstPath) {
  // The handler list is emptied so that exactly one handler, file or raw, is registered below.
  OrxSharedImage::clearHandlers();
  ImageFormatHandler handler = orx::fileImageHandler;
  int set = -1;  // the item of the "Parameter Set" choice to select; -1 keeps the current one
  // A filter index inside the device list means the user picked a device in the chooser. Drops and
  // the command line pass devices.size(), which always takes the guessing branch.
  if (filterIndex >= 0 && filterIndex < int(devices.size())) {
    set = devices[std::size_t(filterIndex)].index;
    if (devices[std::size_t(filterIndex)].format == "DCRAW") handler = orx::rawImageHandler;
  } else {
    // Sets are looked up by name, and a user may have deleted them; then the extension
    // decides, or the current set stays.
    const std::string extension = orx::fileExtension(firstPath);
    const int tiff = orx::deviceNamed(devices, "Generic TIFF");
    if (tiff >= 0 && orx::describesExtension(devices[std::size_t(tiff)].description, extension)) {
      set = devices[std::size_t(tiff)].index;
    } else {
      orx::RawDecoderOptions identify;
      identify.mode = orx::RawDecoderMode::identify;
      std::string message;
      // Runs the raw decoder in identify mode; an exit status of 0 means the file is treated as
      // raw.
      const bool raw = orx::runRawDecoder("", firstPath, identify, message) == 0;
      if (raw) {
        handler = orx::rawImageHandler;
        set = preferencesWindow->parameterSetItems.find("Generic DCRAW");
      }
      // A raw file whose "Generic DCRAW" set is gone, and any file that is neither TIFF nor raw,
      // fall back on the device whose extension matches. The raw handler stays chosen even when
      // the extension decides the set.
      if (set < 0) {
        const int device = orx::deviceForExtension(devices, extension);
        if (device >= 0) set = devices[std::size_t(device)].index;
      }
    }
  }
  OrxSharedImage::addHandler(handler);
  // A set of -1 leaves the "Parameter Set" choice as it was.
  if (set >= 0) {
    preferencesWindow->parameterSetChoice->value(set);
    showCurrentParameterSet();
  }
  savePreferences();
  // The first image's embedded profile is read before applyParameterSet is called.
  readEmbeddedProfile(firstPath);
  applyParameterSet();
}

void OrxApplication::readEmbeddedProfile(const std::string& path) {
  // Cleared first, so that a failed read leaves no profile from an earlier image behind.
  embeddedProfileBytes.clear();
  const std::string image = orx::absolutePath(path);
  if (image.empty()) return;
  const std::string folder = orx::makeTemporaryFolder("orxicc");
  if (folder.empty()) return;
  const std::string profileFile = folder + "/embedded.icc";
  std::string output;
  // One exiftool run with two commands split by "-execute": the first writes the embedded ICC
  // profile to `profileFile`, and the second prints the ColorSpace and InteropIndex tags of the
  // same image into `output`.
  orx::runExiftool({"-b", "-icc_profile", image, "-o", profileFile, "-execute", "-S", "-n",
                    "-ColorSpace", "-InteropIndex", image},
                   output);
  {
    // If exiftool wrote no file, the stream fails to open and the bytes stay empty. The block
    // closes the stream before the file is removed.
    std::ifstream in(profileFile, std::ios::binary);
    embeddedProfileBytes.assign(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
  }
  std::remove(profileFile.c_str());
  rmdir(folder.c_str());
  // An embedded profile takes precedence; the Exif tags are consulted only when the image carries
  // none.
  if (!embeddedProfileBytes.empty()) return;
  const orx::Profile profile = profileOfExifTags(output);
  if (profile) orx::serializeProfile(profile.get(), embeddedProfileBytes);
}

void OrxApplication::openImagePaths(const std::vector<InputDevice>& devices, int filterIndex,
                                    const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  // The input device and parameter set are chosen from the first path before the editor is shown
  // and the images are loaded.
  selectInputDevice(devices, filterIndex, paths.front());
  showEditor();
  // If loading fails, the menus, modules and views stay as they were.
  if (!projectManager->loadImagesWithMetadata(paths, images)) return;
  imagesOpened(paths);
  // True: newly opened images may be aligned.
  updateModules(true);
  navigator->rebuildViews();
  // The views leave their no-images state only when the exposer actually holds images.
  if (exposer->imageCount() > 0) activateViews(*navigator);
}

void OrxApplication::openImages() {
  const std::vector<InputDevice> devices = collectInputDevices();
  std::vector<std::string> paths;
  int filterIndex = 0;
  if (!runImageChooser(_("Open Images"), devices, paths, filterIndex)) return;
  openImagePaths(devices, filterIndex, paths);
}

void OrxApplication::openDroppedImages() {
  const std::vector<InputDevice> devices = collectInputDevices();
  const char* text = Fl::event_text();
  // A drop with no text opens nothing, because openImagePaths returns on an empty path list.
  openImagePaths(devices, int(devices.size()), orx::droppedPaths(text ? text : ""));
}

void OrxApplication::openCommandLineImages(int count, char** arguments) {
  std::vector<std::string> paths;
  // Starts at 1, which skips the program name.
  for (int i = 1; i < count; ++i) {
    const std::string path = arguments[i];  // backslashes are part of Linux names
    const std::string absolute = orx::absolutePath(path);
    // A path that cannot be made absolute is kept as given.
    paths.push_back(absolute.empty() ? path : absolute);
  }
  const std::vector<InputDevice> devices = collectInputDevices();
  openImagePaths(devices, int(devices.size()), paths);
}

void OrxApplication::updateModules(bool align) {
  // In profile mode only the histograms and the profiler are fed. Otherwise the aligner and the
  // exposer get the images and their Exif info target.
  if (profileButton->value()) {
    // Background work is started only when taskState is 0.
    if (taskState == 0) orx::runInBackground([this] { orx::refreshHistograms(images); });
    profiler->setImages(images);
  } else {
    if (alignmentButton->value() && align && taskState == 0) {
      // The minimum response is read here on the GUI thread and captured by value for the
      // background alignment.
      const double minResponse = aligner->minResponse();
      orx::runInBackground([this, minResponse] { orx::alignTripodImages(images, minResponse); });
    }
    if (taskState == 0) orx::runInBackground([this] { orx::refreshHistograms(images); });
    aligner->setImages(images);
    aligner->setInfoTarget(exifInfoBuffer());
    aligner->showShifts();
    exposer->setImages(images);
    exposer->setInfoTarget(exifInfoBuffer());
    exposer->recomputeExposures();
  }
  mainWindow->redraw();
}

void OrxApplication::imagesOpened(const std::vector<std::string>& paths) {
  using namespace orx;
  // Stores the folder of the first opened image for the next chooser.
  if (!paths.empty())
    preferences->set("input_file_chooser_dir_", orx::folderOfPath(paths.front()).c_str());
  setMenuItems(true, {menuIncludeAll, menuExcludeAll, menuImagesSelectAll, menuOrientation});
  // Profile mode enables only the TRC save and the profile save button, then stops, so the image
  // views and the title stay untouched.
  if (profileButton->value()) {
    mainMenu[menuSaveTrc].activate();
    saveProfileButton->activate();
    return;
  }
  showImageViews(*navigator);
  setWhiteBalanceFramesActive(true);
  setMenuItems(true, {menuSaveAs, menuSaveActive, menuCloseActive});
  toneMappingButton->activate();
  saveButton->activate();
  std::string name = projectManager->activeProjectName();
  // An open project keeps its name; otherwise a unique name is derived from the image paths.
  if (name.empty())
    name = projectManager->makeUniqueName(OrxProjectManager::projectNameFromImages(paths));
  // Used for both the main window and its icon window, e.g. a project "beach" gives "beach - "
  // followed by the product name and edition word.
  const std::string title = name + " - " + productName + " " + editionWord;
  mainWindow->copy_label(title.c_str());
  iconWindow->copy_label(title.c_str());
}

void OrxApplication::closeSelectedImages() {
  using namespace orx;
  // The selection is gone after closing, so the selection commands are disabled and Select All is
  // enabled again.
  setMenuItems(false, {menuIncludeSelected, menuExcludeSelected, menuCloseSelected});
  mainMenu[menuImagesSelectAll].activate();
  if (profileButton->value()) {
    profiler->removeSelectedImages(images);
    // While the profiler still holds images, nothing more changes. The last image closed hides the
    // TRC window and disables its commands.
    if (profiler->imageCount() > 0) return;
    trcWindowInstance()->hide();
    setMenuItems(false, {menuImagesSelectAll, menuImagesDeselect, menuOrientation, menuSaveTrc});
    saveProfileButton->deactivate();
    return;
  }
  std::vector<Image> selected;
  // The selection is taken from the aligner in alignment mode and from the exposer otherwise.
  if (alignmentButton->value()) aligner->selectedImages(selected);
  else exposer->selectedImages(selected);
  const bool projectOpen = !projectManager->activeProjectName().empty();
  for (const Image& image : selected) {
    // Removes every held image that shares the selected image's shared pointer, not only one copy.
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const Image& held) { return held.shared == image.shared; }),
                 images.end());
    // Without an open project, the metadata file of each closed image is deleted; with one, the
    // project is only marked as modified below.
    if (!projectOpen) projectManager->removeMetadataFile(image.fileName());
  }
  // False: closing images does not start a new alignment.
  updateModules(false);
  if (projectOpen) projectManager->setModified(true);
  // The last image closed puts the views back into their no-images state and disables the commands
  // that need images.
  if (exposer->imageCount() == 0) {
    navigator->showNoImages();
    setWhiteBalanceFramesActive(false);
    setMenuItems(false, {menuIncludeAll, menuExcludeAll, menuImagesSelectAll, menuImagesDeselect,
                         menuOrientation, menuSaveAs});
    saveButton->deactivate();
    toneMappingButton->deactivate();
  }
  navigator->rebuildViews();
}

void OrxApplication::changeOrientation(int row) {
  // Each image's orientation is derived from `row` and its own Exif orientation, not from its
  // current orientation, so repeated changes do not accumulate.
  for (orx::Image& image : images)
    image.data->orientation = orx::turnedOrientation(row, image.data->exifOrientation());
  aligner->showShifts();
  mainWindow->redraw();
  navigator->rebuildViews();
}

void OrxApplication::checkImageDimensions() { orx::checkImageDimensions(images); }
