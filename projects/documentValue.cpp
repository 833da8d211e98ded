/*
 * Converts one project object of a projects table to a ProjectDocument and back, and removes
 * repeated images from a document. Each read* helper looks a member up by key and succeeds only
 * for the JSON types it accepts; otherwise it leaves the output as it was, so defaults and empty
 * optionals survive absent or mistyped members. readProjectDocument fills an optional only when
 * its member is present, and writeProjectDocument writes back only the optionals that are set, in
 * a fixed order. takeEachImageOnce keeps the layers that belong to the images it keeps.
 */
#include "projects/documentValue.h"

#include <algorithm>
#include <unordered_set>

#include "engine/records/recordTable.h"

namespace orx {

namespace {

using json::Object;
using json::Pair;
using json::Type;
using json::Value;

// panoramaKeys and panoramaMembers are parallel: index i pairs a key with its member, and both the
// reader and the writer loop over i from 0 to 2.
const char* const panoramaKeys[] = {"360 Pano", "Zenith", "Nadir"};
constexpr std::optional<bool> PanoramaRecord::*panoramaMembers[] = {
    &PanoramaRecord::pano360, &PanoramaRecord::zenith, &PanoramaRecord::nadir};

// The layers after the first of each "Path"; layers without one stay.
void dropRepeatedLayers(std::optional<BlendingLayers>& layers) {
  if (!layers) return;
  std::unordered_set<std::string> seen;
  const auto repeated = [&](const std::optional<BlendingLayerRecord>& layer) {
    // insert returns false the second time a path is seen. For paths a, b, a, only the third layer
    // goes. An empty layer, or one with no path, is never counted as repeated.
    return layer && layer->path && !seen.insert(*layer->path).second;
  };
  layers->erase(std::remove_if(layers->begin(), layers->end(), repeated), layers->end());
}

}  // namespace

// For example, {"x", "y", "x"} gives {"x", "y"}.
std::vector<std::string> eachPathOnce(const std::vector<std::string>& paths) {
  std::vector<std::string> once;
  std::unordered_set<std::string> seen;
  for (const std::string& path : paths)
    if (seen.insert(path).second) once.push_back(path);
  return once;
}

bool takeEachImageOnce(ProjectDocument& d) {
  if (!d.images) return false;
  std::vector<std::string>& images = *d.images;
  std::vector<bool> first(images.size());
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < images.size(); ++i) first[i] = seen.insert(images[i]).second;
  // When there are as many distinct paths as entries, nothing repeats, and the document is left
  // untouched.
  if (seen.size() == images.size()) return false;
  std::vector<std::string> once;
  for (std::size_t i = 0; i < images.size(); ++i)
    if (first[i]) once.push_back(std::move(images[i]));
  images = std::move(once);
  if (d.aligner && d.aligner->tripodLayers) {
    // Keyed by place in "Images": the layers of the places that stay.
    auto& layers = *d.aligner->tripodLayers;
    std::size_t kept = 0;
    // Compacts in place. kept never exceeds i, so no entry is overwritten before it is read. For
    // first = {1, 0, 1} and layers {L0, L1, L2}, the result is {L0, L2}. Layers beyond the image
    // count are dropped by the resize.
    for (std::size_t i = 0; i < layers.size() && i < first.size(); ++i)
      if (first[i]) layers[kept++] = layers[i];
    layers.resize(kept);
  }
  if (d.exposer) {
    if (d.exposer->average) dropRepeatedLayers(d.exposer->average->layers);
    if (d.exposer->separation) dropRepeatedLayers(d.exposer->separation->layers);
    if (d.exposer->creative) dropRepeatedLayers(d.exposer->creative->layers);
    if (d.exposer->xdof) dropRepeatedLayers(d.exposer->xdof->layers);
  }
  return true;
}

bool readSwitch(const Object& object, const std::string& key, bool& value) {
  const Value& v = findMember(object, key);
  // An integer counts as a switch: 0 is false and any other value is true.
  if (v.type() == Type::Bool) value = v.getBool();
  else if (v.type() == Type::Int) value = v.getInt64() != 0;
  else return false;
  return true;
}

bool readInt(const Object& object, const std::string& key, int& value) {
  const Value& v = findMember(object, key);
  if (v.type() != Type::Int) return false;
  value = v.getInt();
  return true;
}

bool readReal(const Object& object, const std::string& key, double& value) {
  const Value& v = findMember(object, key);
  // An integer is accepted as well and is taken through getReal.
  if (v.type() != Type::Real && v.type() != Type::Int) return false;
  value = v.getReal();
  return true;
}

bool readSeconds(const Object& object, const std::string& key, int64_t& seconds) {
  // 0001-01-01 and 9999-12-31 23:59:59 UTC.
  constexpr double earliest = -62135596800.0, latest = 253402300799.0;
  double value = 0;
  // The negated test also rejects NaN, since every comparison with NaN is false. Within range, the
  // cast cuts toward zero: 12.9 gives 12, and -0.5 gives 0.
  if (!readReal(object, key, value) || !(value >= earliest && value <= latest)) return false;
  seconds = int64_t(value);
  return true;
}

bool readString(const Object& object, const std::string& key, std::string& value) {
  const Value& v = findMember(object, key);
  if (v.type() != Type::String) return false;
  value = v.getStr();
  return true;
}

ProjectRowValues readProjectRow(const Object& project) {
  ProjectRowValues row;
  // The return values are ignored on purpose: a member that fails to read keeps the default of
  // ProjectRowValues.
  readSwitch(project, "Collapsed", row.collapsed);
  readSeconds(project, "CreationDate", row.created);
  readSeconds(project, "ModificationDate", row.modified);
  readSwitch(project, "PrepareInclude", row.prepareInclude);
  readSwitch(project, "RenderInclude", row.renderInclude);
  return row;
}

void writeProjectRow(const ProjectRowValues& row, Object& project) {
  // Dates are written as reals, which readSeconds accepts on the way back in.
  const Pair fields[] = {{"Collapsed", row.collapsed},
                         {"CreationDate", double(row.created)},
                         {"ModificationDate", double(row.modified)},
                         {"PrepareInclude", row.prepareInclude},
                         {"RenderInclude", row.renderInclude}};
  for (const Pair& field : fields) {
    const auto place = std::find_if(project.begin(), project.end(),
                                    [&](const Pair& p) { return p.name == field.name; });
    // Only the first member with that name is overwritten, and it keeps its place. A missing one
    // is appended at the end.
    if (place != project.end()) place->value = field.value;
    else project.push_back(field);
  }
}

ProjectDocument readProjectDocument(const Object& project) {
  ProjectDocument d;
  d.row = readProjectRow(project);
  std::string text;
  if (readString(project, "ParameterSet", text)) d.parameterSet = text;
  if (const json::Array* list = records::memberArray(project, "Images")) {
    d.images.emplace();
    // Every entry is pushed, so places in the list match the places in "Images".
    for (const Value& path : *list) d.images->push_back(path.getStr());
  }
  int orientation;
  if (readInt(project, "Orientation", orientation)) d.orientation = orientation;
  for (int i = 0; i < 3; ++i) {
    const Value& v = findMember(project, panoramaKeys[i]);
    // Unlike readSwitch, a Bool here is ignored, and the switch stays unset.
    if (v.type() == Type::Int) d.panorama.*panoramaMembers[i] = v.getInt64() != 0;
  }
  if (readString(project, "Active", text)) d.active = text;
  if (const Object* s = records::memberObject(project, "ORXAligner")) d.aligner = readAligner(*s);
  if (const Object* s = records::memberObject(project, "ORXExposer")) d.exposer = readExposer(*s);
  if (const Object* s = records::memberObject(project, "WhiteBalance"))
    d.whiteBalance = readWhiteBalance(*s);
  if (const Object* s = records::memberObject(project, "ORXCompressor"))
    d.toneMapping = readToneMapping(*s);
  return d;
}

Object writeProjectDocument(const ProjectDocument& d) {
  Object project;
  // The order is fixed. The readers look members up by key, so it changes only how the file looks.
  project.push_back({"Collapsed", d.row.collapsed});
  project.push_back({"CreationDate", double(d.row.created)});
  project.push_back({"ModificationDate", double(d.row.modified)});
  project.push_back({"PrepareInclude", d.row.prepareInclude});
  project.push_back({"RenderInclude", d.row.renderInclude});
  if (d.parameterSet) project.push_back({"ParameterSet", *d.parameterSet});
  if (d.images) {
    json::Array& images = addArray(project, "Images");
    for (const std::string& path : *d.images) images.push_back(path);
  }
  if (d.orientation) project.push_back({"Orientation", *d.orientation});
  for (int i = 0; i < 3; ++i)
    if (const std::optional<bool>& on = d.panorama.*panoramaMembers[i])
      project.push_back({panoramaKeys[i], *on ? 1 : 0});
  if (d.active) project.push_back({"Active", *d.active});
  if (d.aligner) writeAligner(*d.aligner, addObject(project, "ORXAligner"));
  if (d.exposer) writeExposer(*d.exposer, addObject(project, "ORXExposer"));
  if (d.whiteBalance) writeWhiteBalance(*d.whiteBalance, addObject(project, "WhiteBalance"));
  if (d.toneMapping) writeToneMapping(*d.toneMapping, addObject(project, "ORXCompressor"));
  return project;
}

std::string projectTitle(const std::string& name) {
  // For example, "a/b\\Trip.v2.json" gives "Trip.v2.json", then "Trip.v2". A name with no dot is
  // kept whole, and ".hidden" gives an empty title.
  const std::size_t slash = name.find_last_of("/\\");
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  return dot == std::string::npos ? last : last.substr(0, dot);
}

}  // namespace orx
