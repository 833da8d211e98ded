// The project document as a value: everything one project object of a projects table holds,
// read from JSON and written to it without a display. The editor's panels fill it and take
// it (projectDocument.h); the file side never sees a widget.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/records/blendingRecords.h"
#include "engine/records/toneMappingRecords.h"

namespace orx {

// The five bookkeeping values of a project's row.
struct ProjectRowValues {
  bool collapsed = false;
  int64_t created = 0;   // seconds since 1970-01-01 00:00 UTC
  int64_t modified = 0;
  bool prepareInclude = false;
  bool renderInclude = false;
};

// The Navigator's 360 Pano, Zenith and Nadir switches; read from integers only.
struct PanoramaRecord {
  std::optional<bool> pano360, zenith, nadir;
};

struct ProjectDocument {
  ProjectRowValues row;
  std::optional<std::string> parameterSet;
  // "Images" in order; an entry that is not a string is an empty path, keeping the places.
  std::optional<std::vector<std::string>> images;
  std::optional<int> orientation;  // the first image's Exif orientation
  PanoramaRecord panorama;
  // The module shown; without it the modules' sections are not applied.
  std::optional<std::string> active;
  std::optional<AlignerRecord> aligner;
  std::optional<ExposerRecord> exposer;
  std::optional<WhiteBalanceRecord> whiteBalance;
  std::optional<ToneMappingRecord> toneMapping;  // "ORXCompressor"
};

ProjectDocument readProjectDocument(const json::Object& project);
// The document's members in the order a project object holds them; absent ones are left out.
json::Object writeProjectDocument(const ProjectDocument& document);

// The project as the panel makes it, for a list that names an image more than once (a
// hand-edited or merged file): each image once, in its first place; the Tripod layer of a
// later place goes with it, and a blending layer goes when an earlier layer of its mode names
// the same "Path". True when an image was listed more than once.
bool takeEachImageOnce(ProjectDocument& document);
// `paths` with each path once, in its first place.
std::vector<std::string> eachPathOnce(const std::vector<std::string>& paths);

// The row values a stored project holds; absent members keep the defaults.
ProjectRowValues readProjectRow(const json::Object& project);
// Writes the five row values into a stored project, each in its place or appended.
void writeProjectRow(const ProjectRowValues& row, json::Object& project);

// The readers of the rule of recordTable.h; false (value untouched) when absent.
bool readSwitch(const json::Object& object, const std::string& key, bool& value);
bool readInt(const json::Object& object, const std::string& key, int& value);
bool readReal(const json::Object& object, const std::string& key, double& value);
bool readString(const json::Object& object, const std::string& key, std::string& value);
// A date in whole seconds since 1970 (a real is cut to its whole part); false (value
// untouched) also when it is not finite or lies outside the years 1 to 9999: no clock gives
// such a date, and the largest would not even fit the row's 64-bit seconds.
bool readSeconds(const json::Object& object, const std::string& key, int64_t& seconds);

// A project name as the windows' title shows it: after its last '/' or '\', before the
// last '.' of that.
std::string projectTitle(const std::string& name);

}  // namespace orx
