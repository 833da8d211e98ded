// The roads by which images reach the editor (the Open command, drops on the image lists,
// the command line), the input device and embedded profile they pick, handing the images
// to the module panels, and the commands that change the loaded set as a whole.
// GUI thread only.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/inputDevices.h"
#include "image/model/OrxSharedImage.h"
#include "image/raw/rawDecoder.h"

class OrxApplication;

class OrxOpenRoad {
 public:
  explicit OrxOpenRoad(OrxApplication& app);

  // Each open road picks the input device and its format handler, extracts the first
  // image's embedded profile, shows the editor and lets the project manager load the
  // images with their metadata, then hands them to the panels. A failed load leaves the
  // editor shown and the images as they were (the loader has shown the reason).
  void openImages();
  void openDroppedImages();  // reads the drop's text (a list of paths or file URIs)
  // Every argument after the program name is a path, but the first "--", which ends the
  // options by custom (the program has none).
  void openCommandLineImages(int count, char** arguments);

  std::vector<InputDevice> collectInputDevices();
  // Runs the image chooser titled `title` and picks the device for the chosen files;
  // false with `paths` empty when the user cancelled.
  bool chooseImageFiles(const std::string& title, std::vector<std::string>& paths);
  // A device's parameter set (the item of the "Parameter Set" choice; -1: the current set)
  // and the loader that reads the images under it.
  struct DeviceChoice {
    int set = -1;
    ImageFormatHandler loader = nullptr;
  };
  // `filterIndex` names a device, or (any other value) asks for the device that suits the
  // extension of `firstPath`: TIFF, else raw when the raw decoder identifies the file, else
  // the first device listing the extension, else the current set. The loader is the raw
  // decoder's or the file codecs', which the caller hands to the open; the process-wide
  // handler list stays as it is. Given `ahead`, a file without a raw extension is taken as
  // one the decoder does not identify, and `ahead` gets the decoder's identification still
  // running: the caller decodes meanwhile and, when the answer is yes after all, drops what
  // it decoded and selects again with selectRawDevice. Nothing is selected or applied.
  DeviceChoice chooseInputDevice(const std::vector<InputDevice>& devices, int filterIndex,
                                 const std::string& firstPath,
                                 std::optional<orx::RawIdentification>* ahead = nullptr);
  // Selects and applies the set of chooseInputDevice; returns its loader.
  ImageFormatHandler selectInputDevice(const std::vector<InputDevice>& devices, int filterIndex,
                                       const std::string& firstPath,
                                       std::optional<orx::RawIdentification>* ahead = nullptr);
  // The set of a file that the raw decoder identifies: "Generic DCRAW", else the first
  // device listing the extension, else the current set (-1).
  int rawDeviceSet(const std::vector<InputDevice>& devices, const std::string& firstPath);
  // Selects and applies rawDeviceSet; the raw decoder's loader.
  ImageFormatHandler selectRawDevice(const std::vector<InputDevice>& devices,
                                     const std::string& firstPath);
  // Fills the application's embeddedProfileBytes with the profile embedded in the image
  // `path`, or else the built-in profile its Exif colour space names; empty when neither
  // exists.
  void readEmbeddedProfile(const std::string& path);
  // Selects the set (none: the current one stays), saves the preferences, reads the embedded
  // profile of `firstPath` and applies the set.
  void applyInputDevice(int set, const std::string& firstPath);

  void updateModules(bool align);
  // Enables the image commands and titles the windows after the project or the images.
  void imagesOpened(const std::vector<std::string>& paths);
  void closeSelectedImages();
  // `row`: 0 rotate clockwise, 1 counter-clockwise, 2 half turn, 3 flip horizontal,
  // 4 flip vertical; applies to every loaded image.
  void changeOrientation(int row);
  void checkImageDimensions();

 private:
  bool runImageChooser(const std::string& title, const std::vector<InputDevice>& devices,
                       std::vector<std::string>& paths, int& filterIndex);
  void openImagePaths(const std::vector<InputDevice>& devices, int filterIndex,
                      const std::vector<std::string>& requested);
  // The paths that name files; the others (a folder, a named pipe, a device, a name that is
  // gone) are named in one alert and left out.
  std::vector<std::string> imageFiles(const std::vector<std::string>& paths);

  OrxApplication& app_;
};
