// The project object: the editor's state as one JSON object of a projects table, written
// from the module panels and read back into them. Readers take a member as absent when it
// is missing, null or of another type than its writer gives it (switches may also be bool,
// reals also integers); an absent member leaves its control as it is. GUI thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

class OrxProjectEditor;

namespace orx {

class PanoramaSwitches;

// The five bookkeeping values of a project's row.
struct ProjectRowValues {
  bool collapsed = false;
  int64_t created = 0;   // seconds since 1970-01-01 00:00 UTC
  int64_t modified = 0;
  bool prepareInclude = false;
  bool renderInclude = false;
};

// An image of the project that its load did not open (failed, not reached, or dropped for
// its size), with the layer objects it had, so that a later store keeps them. A layer that
// the project did not hold for it is null.
struct UnopenedImage {
  std::string path;
  json::Value tripod, average, separation, creative, xdof;
};

// Replaces the members of `project` by the editor's state: the row's values, "ParameterSet",
// "Images" (the editor's images, then `unopened`), "Orientation", the panorama switches,
// "Active" and the module sections. Blending layers carry their image's "Path".
void storeProjectObject(OrxProjectEditor& editor, const ProjectRowValues& row,
                        const std::vector<UnopenedImage>& unopened, json::Object& project);

// The images of `paths` that the editor does not hold, with their layer objects in `project`.
std::vector<UnopenedImage> unopenedImages(OrxProjectEditor& editor,
                                          const std::vector<std::string>& paths,
                                          const json::Object& project);

// Applies "Orientation" and, unless "Active" is absent (then the images are merely aligned
// and handed to the modules), every module section; the editor holds the project's images.
void loadModuleSections(OrxProjectEditor& editor, const json::Object& project);

// The panorama switches of the render state, stored into and read from a project.
void savePanoramaFlags(const PanoramaSwitches& switches, json::Object& project);
void loadPanoramaFlags(PanoramaSwitches& switches, const json::Object& project);

// The row values a stored project holds; absent members keep the defaults.
ProjectRowValues readProjectRow(const json::Object& project);

// A project name as the windows' title shows it: after its last '/' or '\', before the
// last '.' of that.
std::string projectTitle(const std::string& name);

// The readers of the rule above; false (value untouched) when absent.
bool readSwitch(const json::Object& object, const std::string& key, bool& value);
bool readInt(const json::Object& object, const std::string& key, int& value);
bool readReal(const json::Object& object, const std::string& key, double& value);
bool readString(const json::Object& object, const std::string& key, std::string& value);
// A date in whole seconds since 1970 (a real is cut to its whole part); false (value
// untouched) also when it is not finite or lies outside the years 1 to 9999: no clock gives
// such a date, and the largest would not even fit the row's 64-bit seconds.
bool readSeconds(const json::Object& object, const std::string& key, int64_t& seconds);

}  // namespace orx
