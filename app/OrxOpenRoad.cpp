#include "app/OrxOpenRoad.h"

#include <FL/Fl.H>
#include <FL/Fl_Menu_Item.H>
#include <FL/Fl_Preferences.H>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/OrxApplication.h"
#include "app/OrxMainWindow.h"
#include "app/OrxParameterSets.h"
#include "app/jpegColourTags.h"
#include "app/mainMenu.h"
#include "app/preferenceValues.h"
#include "base/ExiftoolRedirector.h"
#include "base/droppedPaths.h"
#include "base/i18n.h"
#include "base/paths.h"
#include "base/regularFiles.h"
#include "base/temporaryFiles.h"
#include "image/colour/iccProfiles.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "image/raw/rawDecoder.h"
#include "modules/ORXAlignerUI.h"
#include "modules/ORXExposerUI.h"
#include "modules/ORXProfilerUI.h"
#include "modules/imageAlignment.h"
#include "modules/refreshHistograms.h"
#include "modules/trcWindow.h"
#include "projects/OrxProjectBrowser.h"
#include "projects/OrxProjectManager.h"
#include "projects/ProjectTab.h"
#include "projects/exiftoolNotice.h"
#include "projects/imageMetadata.h"
#include "projects/projectNames.h"
#include "toolkit/Dialogs.h"
#include "toolkit/FileChooser.h"
#include "toolkit/JoinedMinimizeWindow.h"
#include "toolkit/Orx_Button.h"
#include "toolkit/Orx_Light_Button.h"
#include "toolkit/backgroundTask.h"
#include "views/OrxImageNavigator.h"
#include "views/OrxImageScroll.h"
#include "views/Preview.h"
#include "views/navigatorUI.h"

using orx::mainMenu;

namespace {

// Far above the two tags' short lines.
constexpr std::size_t largestTagFile = 64 << 10;

// The views leave the no-images state: no label over the canvases, controls usable.
void activateViews(navigatorUI& views) {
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

void setMenuItems(bool active, std::initializer_list<orx::MainMenuEntry> entries) {
  for (orx::MainMenuEntry e : entries) {
    if (active) mainMenu[e].activate();
    else mainMenu[e].deactivate();
  }
}

// The built-in profile that the Exif colour space `code` names, with the interoperability
// index that an uncalibrated space (65535) leaves it to; null when they name none.
orx::Profile profileOfColourSpace(int code, const std::string& interopIndex) {
  if (code == 1) return orx::createSrgbProfile();
  if (code == 2) return orx::createAdobeRgbProfile();
  if (code != 65535) return nullptr;
  return interopIndex == "R03" ? orx::createAdobeRgbProfile() : nullptr;
}

// The same from exiftool's short output of the two tags.
orx::Profile profileOfExifTags(const std::string& output) {
  const std::size_t colourSpace = output.find("ColorSpace:");
  if (colourSpace == std::string::npos) return nullptr;
  int code = 0;
  std::istringstream(output.substr(colourSpace + 11)) >> code;
  std::string word;
  const std::size_t interop = output.find("InteropIndex:");
  if (interop != std::string::npos) std::istringstream(output.substr(interop + 13)) >> word;
  return profileOfColourSpace(code, word);
}

// The embedded profile of a JPEG file, or the built-in one its Exif tags name, read from its
// header; false when the header leaves it to exiftool (another format, a damaged header, or
// tags that exiftool may find elsewhere, such as in the XMP block).
bool readJpegProfile(const std::string& path, std::vector<unsigned char>& bytes) {
  orx::JpegColourTags tags;
  if (!orx::readJpegColourTags(path, tags)) return false;
  if (!tags.iccProfile.empty()) {
    if (tags.iccProfile.size() <= orx::largestIccProfile)
      bytes.assign(tags.iccProfile.begin(), tags.iccProfile.end());
    return true;
  }
  if (tags.colourSpace < 0 || (tags.colourSpace == 65535 && tags.interopIndex.empty()))
    return false;
  if (const orx::Profile profile = profileOfColourSpace(tags.colourSpace, tags.interopIndex))
    orx::serializeProfile(profile.get(), bytes);
  return true;
}

// Takes back what the Navigator's no-images state set: the labels, the inactive displays and
// the preview's controls.
void showImageViews(navigatorUI& views) {
  Preview& preview = *views.preview;
  for (Fl_Widget* display : {static_cast<Fl_Widget*>(views.navigator),
                             static_cast<Fl_Widget*>(preview.scroll)}) {
    display->label(nullptr);
    display->activate();
    display->redraw();
  }
  views.navigatorGroup->activate();
  preview.thumbnail->showViewRect = true;
  preview.thumbnail->activate();
  preview.thumbnail->redraw();
  preview.zoomGroup->activate();
  preview.readoutGroup->activate();
}

}  // namespace

OrxOpenRoad::OrxOpenRoad(OrxApplication& app) : app_(app) {}

std::vector<InputDevice> OrxOpenRoad::collectInputDevices() {
  return app_.parameters->inputDevices();
}

bool OrxOpenRoad::runImageChooser(const std::string& title,
                                     const std::vector<InputDevice>& devices,
                                     std::vector<std::string>& paths, int& filterIndex) {
  const int current = app_.parameters->currentSetIndex();
  int initialFilter = 0;
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i].index == current) initialFilter = int(i);
  const std::string directory =
      orx::getText(*app_.preferences, "input_file_chooser_dir_", orx::absolutePath("."));
  orx::FileChooser* chooser = orx::FileChooser::instance();
  if (!chooser->run(title.c_str(), orx::chooserFilterText(devices).c_str(), initialFilter, 2,
                    directory.c_str(), nullptr))
    return false;
  paths.clear();
  for (int i = 0; i < chooser->count(); ++i) paths.push_back(chooser->filename(i));
  filterIndex = chooser->filter_value();
  return !paths.empty();
}

bool OrxOpenRoad::chooseImageFiles(const std::string& title, std::vector<std::string>& paths) {
  const std::vector<InputDevice> devices = collectInputDevices();
  int filterIndex = 0;
  if (!runImageChooser(title, devices, paths, filterIndex)) {
    paths.clear();
    return false;
  }
  paths = imageFiles(paths);
  if (paths.empty()) return false;
  selectInputDevice(devices, filterIndex, paths.front());
  app_.preferences->set("input_file_chooser_dir_", orx::folderOfPath(paths.front()).c_str());
  return true;
}

OrxOpenRoad::DeviceChoice OrxOpenRoad::chooseInputDevice(
    const std::vector<InputDevice>& devices, int filterIndex, const std::string& firstPath,
    std::optional<orx::RawIdentification>* ahead) {
  DeviceChoice choice{-1, orx::fileImageHandler};
  if (filterIndex >= 0 && filterIndex < int(devices.size())) {
    choice.set = devices[std::size_t(filterIndex)].index;
    if (devices[std::size_t(filterIndex)].format == "DCRAW") choice.loader = orx::rawImageHandler;
    return choice;
  }
  // Sets are looked up by name, and a user may have deleted them; then the extension
  // decides, or the current set stays.
  const std::string extension = orx::fileExtension(firstPath);
  const int tiff = orx::deviceNamed(devices, "Generic TIFF");
  if (tiff >= 0 && orx::describesExtension(devices[std::size_t(tiff)].description, extension)) {
    choice.set = devices[std::size_t(tiff)].index;
    return choice;
  }
  if (ahead && !orx::hasRawExtension(firstPath)) {
    // Such a file is hardly ever one the raw decoder takes: the caller decodes the files
    // meanwhile and asks for the answer before it keeps them.
    ahead->emplace(firstPath);
  } else {
    orx::RawDecoderOptions identify;
    identify.mode = orx::RawDecoderMode::identify;
    std::string message;
    if (orx::runRawDecoder("", firstPath, identify, message))
      return {rawDeviceSet(devices, firstPath), orx::rawImageHandler};
  }
  const int device = orx::deviceForExtension(devices, extension);
  if (device >= 0) choice.set = devices[std::size_t(device)].index;
  return choice;
}

ImageFormatHandler OrxOpenRoad::selectInputDevice(const std::vector<InputDevice>& devices,
                                                  int filterIndex, const std::string& firstPath,
                                                  std::optional<orx::RawIdentification>* ahead) {
  const DeviceChoice choice = chooseInputDevice(devices, filterIndex, firstPath, ahead);
  applyInputDevice(choice.set, firstPath);
  return choice.loader;
}

int OrxOpenRoad::rawDeviceSet(const std::vector<InputDevice>& devices,
                              const std::string& firstPath) {
  const int set = app_.parameters->setNamed("Generic DCRAW");
  if (set >= 0) return set;
  const int device = orx::deviceForExtension(devices, orx::fileExtension(firstPath));
  return device >= 0 ? devices[std::size_t(device)].index : -1;
}

ImageFormatHandler OrxOpenRoad::selectRawDevice(const std::vector<InputDevice>& devices,
                                                const std::string& firstPath) {
  applyInputDevice(rawDeviceSet(devices, firstPath), firstPath);
  return orx::rawImageHandler;
}

void OrxOpenRoad::applyInputDevice(int set, const std::string& firstPath) {
  if (set >= 0) app_.parameters->selectSet(set);
  app_.parameters->savePreferences();
  readEmbeddedProfile(firstPath);
  app_.parameters->applyParameterSet();
}

void OrxOpenRoad::readEmbeddedProfile(const std::string& path) {
  app_.embeddedProfileBytes.clear();
  const std::string image = orx::absolutePath(path);
  std::string error;
  // exiftool would wait on a named pipe or read a device for ever; the open refuses them.
  if (image.empty() || !orx::isRegularFile(image, error)) return;
  // exiftool takes longer to start than the frames take to decode; a JPEG says it in its header.
  if (readJpegProfile(image, app_.embeddedProfileBytes)) return;
  const std::string folder = orx::makeStagingFolder("orxicc");
  if (folder.empty()) return;
  const std::string profileFile = folder + "/embedded.icc", tagFile = folder + "/tags.txt";
  // The tags go to a file: printed into the spare's answer, a tag's text could read as its
  // end mark. "%c" makes the name a format, in which the folder holds no '%'.
  const std::vector<std::string> commands = {
      "-b", "-icc_profile", image, "-o", profileFile, "-execute", "-S", "-n", "-ColorSpace",
      "-InteropIndex", "-w", "%c" + tagFile, image, "-execute"};
  if (!orx::runInSpareExiftool(commands)) {
    // A spare that ended midway may have left half a file, which "-o" would not write over
    // and beside which "%c" would write the whole one.
    std::remove(profileFile.c_str());
    std::remove(tagFile.c_str());
    std::string ignored;
    orx::runExiftool(commands, ignored);
  }
  std::string bytes, tags;
  if (orx::readRegularFile(profileFile, orx::largestIccProfile, bytes, error) ==
      orx::FileRefusal::none)
    app_.embeddedProfileBytes.assign(bytes.begin(), bytes.end());
  if (app_.embeddedProfileBytes.empty())
    orx::readRegularFile(tagFile, largestTagFile, tags, error);
  orx::removeStagingFolder(folder);
  if (!app_.embeddedProfileBytes.empty()) return;
  const orx::Profile profile = profileOfExifTags(tags);
  if (profile) orx::serializeProfile(profile.get(), app_.embeddedProfileBytes);
}

std::vector<std::string> OrxOpenRoad::imageFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> refusals;
  std::vector<std::string> files = orx::regularFilesAmong(paths, refusals);
  if (refusals.empty()) return files;
  std::string text;
  for (const std::string& refusal : refusals) {
    // On standard output too, as the loaders give their refusals.
    std::printf("%s\n", refusal.c_str());
    text += (text.empty() ? "" : "\n") + refusal;
  }
  std::fflush(stdout);
  orx::alert(text);
  return files;
}

void OrxOpenRoad::openImagePaths(const std::vector<InputDevice>& devices, int filterIndex,
                                    const std::vector<std::string>& requested) {
  // Before the device is picked, exiftool started or anything kept for the paths.
  const std::vector<std::string> paths = imageFiles(requested);
  if (paths.empty()) return;
  std::optional<orx::RawIdentification> rawAhead;
  ImageFormatHandler loader = selectInputDevice(devices, filterIndex, paths.front(), &rawAhead);
  // exiftool reads the files' metadata (it needs their paths only) while the images load.
  // After the first one's profile: a read the header leaves open holds up the load, and
  // takes the spare exiftool first.
  std::optional<orx::FullMetadataAhead> metadata(std::in_place, paths);
  OrxMainWindow& w = *app_.windows;
  // Images opened into an empty editor without a project are its new start, not a change.
  const bool fresh = app_.images.empty() && w.activeProject().name().empty();
  w.showEditor();
  orx::ProjectTab& tab = w.currentTab();
  OrxImageRegistry& registry = w.projectManager->images();
  bool raw = false;
  const auto decodedRightly = [&] {
    raw = rawAhead && rawAhead->identified();
    return !raw;
  };
  if (!registry.loadImagesWithMetadata(tab, paths, app_.images, *metadata, loader,
                                       decodedRightly)) {
    if (!raw) return;
    // The raw decoder takes the first file after all: the frames decode again through it.
    loader = selectRawDevice(devices, paths.front());
    if (!registry.loadImagesWithMetadata(tab, paths, app_.images, *metadata, loader)) return;
  }
  metadata.reset();
  // Files refused (unreadable, or of another size) take no part in the title.
  std::vector<std::string> opened;
  for (const std::string& path : paths)
    if (std::any_of(app_.images.begin(), app_.images.end(),
                    [&](const orx::Image& image) { return image.fileName() == path; }))
      opened.push_back(path);
  if (opened.empty()) return;
  imagesOpened(opened);
  updateModules(true);
  w.navigator->rebuildViews();
  if (w.exposer->imageCount() > 0) activateViews(*w.navigator);
  if (fresh) w.activeProject().setModified(false);
  orx::tellMissingExiftool();
}

void OrxOpenRoad::openImages() {
  const std::vector<InputDevice> devices = collectInputDevices();
  std::vector<std::string> paths;
  int filterIndex = 0;
  if (!runImageChooser(_("Open Images"), devices, paths, filterIndex)) return;
  openImagePaths(devices, filterIndex, paths);
}

void OrxOpenRoad::openDroppedImages() {
  const std::vector<InputDevice> devices = collectInputDevices();
  const char* text = Fl::event_text();
  std::vector<std::string> skipped;
  const std::vector<std::string> paths = orx::droppedPaths(text ? text : "", &skipped);
  if (!skipped.empty()) orx::alert(orx::droppedItemsLeftOut(skipped));
  openImagePaths(devices, int(devices.size()), paths);
}

void OrxOpenRoad::openCommandLineImages(int count, char** arguments) {
  std::vector<std::string> paths;
  bool optionsEnded = false;
  for (int i = 1; i < count; ++i) {
    const std::string path = arguments[i];  // backslashes are part of Linux names
    // The program has no options, but "--" ends them by custom: a "--" after it is a name.
    if (path == "--" && !optionsEnded) {
      optionsEnded = true;
      continue;
    }
    const std::string absolute = orx::absolutePath(path);
    paths.push_back(absolute.empty() ? path : absolute);
  }
  const std::vector<InputDevice> devices = collectInputDevices();
  openImagePaths(devices, int(devices.size()), paths);
}

void OrxOpenRoad::updateModules(bool align) {
  OrxMainWindow& w = *app_.windows;
  std::vector<orx::Image>& images = app_.images;
  if (w.shownModule() == EditorModule::profiling) {
    if (taskState == 0) orx::refreshHistogramsInBackground(images);
    w.profiler->setImages(images);
  } else {
    if (w.shownModule() == EditorModule::alignment && align && taskState == 0) {
      const double minResponse = w.aligner->minResponse();
      orx::runInBackground(
          [&images, minResponse] { orx::alignTripodImages(images, minResponse); });
    }
    if (taskState == 0) orx::refreshHistogramsInBackground(images);
    w.aligner->setImages(images);
    w.aligner->setInfoTarget(w.exifInfoBuffer());
    w.aligner->showShifts();
    w.exposer->setImages(images);
    w.exposer->setInfoTarget(w.exifInfoBuffer());
    w.exposer->recomputeExposures();
    w.showFirstRowMetadata();
  }
  w.redrawMainWindow();
}

void OrxOpenRoad::imagesOpened(const std::vector<std::string>& paths) {
  using namespace orx;
  if (!paths.empty())
    app_.preferences->set("input_file_chooser_dir_", orx::folderOfPath(paths.front()).c_str());
  OrxMainWindow& w = *app_.windows;
  setMenuItems(true, {menuIncludeAll, menuExcludeAll, menuImagesSelectAll, menuOrientation});
  if (w.shownModule() == EditorModule::profiling) {
    mainMenu[menuSaveTrc].activate();
    w.setProfileSaveActive(true);
    return;
  }
  showImageViews(*w.navigator);
  w.setWhiteBalanceFramesActive(true);
  setMenuItems(true, {menuSaveAs, menuSaveActive, menuCloseActive});
  w.setImageModulesActive(true);
  std::string name = w.activeProject().name();
  if (name.empty())
    name = w.currentTab().uniqueName(orx::projectNameFromImages(paths));
  w.setTitle(name + " - " + app_.windowTitle);
}

void OrxOpenRoad::closeSelectedImages() {
  using namespace orx;
  OrxMainWindow& w = *app_.windows;
  std::vector<Image>& images = app_.images;
  setMenuItems(false, {menuIncludeSelected, menuExcludeSelected, menuCloseSelected});
  mainMenu[menuImagesSelectAll].activate();
  if (w.shownModule() == EditorModule::profiling) {
    w.profiler->removeSelectedImages(images);
    if (w.profiler->imageCount() > 0) return;
    trcWindowInstance()->hide();
    setMenuItems(false, {menuImagesSelectAll, menuImagesDeselect, menuOrientation, menuSaveTrc});
    w.setProfileSaveActive(false);
    return;
  }
  std::vector<Image> selected;
  if (w.shownModule() == EditorModule::alignment) w.aligner->selectedImages(selected);
  else w.exposer->selectedImages(selected);
  const bool projectOpen = !w.activeProject().name().empty();
  orx::ProjectTab& tab = w.currentTab();
  for (const Image& image : selected) {
    images.erase(std::remove_if(images.begin(), images.end(),
                                [&](const Image& held) { return held.shared == image.shared; }),
                 images.end());
    if (!projectOpen) OrxImageRegistry::removeMetadataFile(tab, image.fileName());
  }
  updateModules(false);
  if (projectOpen) w.activeProject().setModified(true);
  if (w.exposer->imageCount() == 0) {
    w.navigator->showNoImages();
    w.setWhiteBalanceFramesActive(false);
    setMenuItems(false, {menuIncludeAll, menuExcludeAll, menuImagesSelectAll, menuImagesDeselect,
                         menuOrientation, menuSaveAs});
    w.setImageModulesActive(false);
  }
  w.navigator->rebuildViews();
}

void OrxOpenRoad::changeOrientation(int row) {
  for (orx::Image& image : app_.images)
    image.data->orientation = orx::turnedOrientation(row, image.data->exifOrientation());
  OrxMainWindow& w = *app_.windows;
  w.aligner->showShifts();
  w.redrawMainWindow();
  w.navigator->rebuildViews();
}

void OrxOpenRoad::checkImageDimensions() { orx::checkImageDimensions(app_.images); }
