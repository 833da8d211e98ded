/*
 * Builds the open chooser's device list from parameter sets and inputFormats and formats it as the
 * chooser's filter text. It maps a file's extension or a set's name back to a position in that
 * list. Orientation turns are a fixed table lookup.
 */
#include "app/inputDevices.h"

#include <strings.h>

#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/paths.h"

namespace orx {

namespace {

// Removes only the first occurrence; when `part` is absent, `text` is left unchanged.
void eraseFirst(std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  if (at != std::string::npos) text.erase(at, part.size());
}

}  // namespace

std::vector<InputDevice> inputDevices(const std::vector<InputSet>& sets, bool customDevices,
                                      bool rawInTif) {
  std::vector<InputDevice> devices;
  for (std::size_t i = 0; i < sets.size(); ++i) {
    const InputSet& set = sets[i];
    // Compares just the first seven characters, so a shorter label never matches.
    if (!customDevices && set.label.compare(0, 7, "Generic") != 0) continue;
    const auto format = inputFormats.find(set.format);
    if (format == inputFormats.end()) continue;
    // index is the set's position in `sets`, so the positions of skipped sets leave gaps.
    InputDevice device{set.label, set.format, format->second.filter, format->second.glob, int(i)};
    // The filter loses ";*.tif" and the glob loses ",tif", so the two still describe the same
    // files.
    if (set.format.find("DCRAW") != std::string::npos && !rawInTif) {
      eraseFirst(device.description, ";*.tif");
      eraseFirst(device.glob, ",tif");
    }
    devices.push_back(device);
  }
  return devices;
}

std::string chooserFilterText(const std::vector<InputDevice>& devices) {
  std::string text;
  for (const InputDevice& d : devices)
    text += d.label + " " + d.description + "\t" + d.glob + "\n";
  // at throws for an absent key; the format table defines "All".
  const InputFormat& all = inputFormats.at("All");
  text += std::string(_("All")) + " " + all.filter + "\t" + all.glob + "\n";
  return text;
}

std::string fileExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a directory: "/a.b/c" gives "". "name." also gives "",
  // since nothing follows the dot.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot + 1);
}

bool describesExtension(const std::string& description, const std::string& extension) {
  if (extension.empty()) return false;
  const std::string pattern = "*." + extension;
  // Tokens lie between '(', ';' and ')'. For "(*.jpg;*.jpeg)" the first token is "*.jpg" at 1..5,
  // then the scan skips ';' to reach "*.jpeg". The extension "JPG" matches the first token.
  std::size_t start = description.find_first_not_of("(;");
  while (start != std::string::npos) {
    const std::size_t end = description.find_first_of(";)", start);
    const std::string token = description.substr(start, end - start);
    if (strcasecmp(token.c_str(), pattern.c_str()) == 0) return true;
    start = end == std::string::npos ? end : description.find_first_not_of("(;)", end);
  }
  return false;
}

int deviceForExtension(const std::vector<InputDevice>& devices, const std::string& extension) {
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (describesExtension(devices[i].description, extension)) return int(i);
  return -1;
}

int deviceNamed(const std::vector<InputDevice>& devices, const std::string& label) {
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (devices[i].label == label) return int(i);
  return -1;
}

int turnedOrientation(int row, int old) {
  static const int tables[5][8] = {{6, 7, 8, 5, 2, 3, 4, 1},
                                   {8, 5, 6, 7, 4, 1, 2, 3},
                                   {3, 4, 1, 2, 7, 8, 5, 6},
                                   {2, 1, 4, 3, 6, 5, 8, 7},
                                   {4, 3, 2, 1, 8, 7, 6, 5}};
  // The column is old - 1: row 0 with old 1 reads tables[0][0], which is 6. row must be 0..4.
  if (old < 1 || old > 8) old = 1;
  return tables[row][old - 1];
}

}  // namespace orx
