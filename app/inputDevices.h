// The input devices of the open chooser (parameter sets that read images), the chooser's
// filter text, the device that suits a file's extension, the paths of a drop and the Exif
// orientation tables of the Orientation commands. Pure functions, any thread.
#pragma once
#include <string>
#include <vector>

struct InputDevice {
  std::string label;        // the parameter set's name
  std::string format;       // its input format, a key of orx::inputFormats
  std::string description;  // the format's patterns, such as "(*.jpg;*.jpeg)"
  std::string glob;         // the format's chooser pattern, such as "*.{jpg,jpeg}"
  int index = 0;            // the set's item in the "Parameter Set" choice
};

namespace orx {

// A parameter set as the device list sees it.
struct InputSet {
  std::string label;
  std::string format;
};

// The offered devices in list order: sets whose name begins with "Generic", and every set
// when `customDevices` is on. Without `rawInTif` a "DCRAW" device lists no ".tif". Sets of an
// unknown format are skipped.
std::vector<InputDevice> inputDevices(const std::vector<InputSet>& sets, bool customDevices,
                                      bool rawInTif);

// One "label description\tglob\n" line per device, then the translated "All" line.
std::string chooserFilterText(const std::vector<InputDevice>& devices);

// The text after the last '.' of the file-name part of `path`; empty when it has none.
std::string fileExtension(const std::string& path);
// Whether `description` lists "*.<extension>" as one of its patterns, ignoring case; the empty
// extension is listed nowhere.
bool describesExtension(const std::string& description, const std::string& extension);
// The first device listing `extension`, or -1.
int deviceForExtension(const std::vector<InputDevice>& devices, const std::string& extension);
// The device labelled `label`, or -1.
int deviceNamed(const std::vector<InputDevice>& devices, const std::string& label);

// The new Exif orientation after command `row` (0 clockwise, 1 counter-clockwise, 2 half turn,
// 3 horizontal flip, 4 vertical flip) of an image of orientation `old` (1..8; any other code
// counts as 1).
int turnedOrientation(int row, int old);

}  // namespace orx
