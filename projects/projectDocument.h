// The editor's state as a project document (documentValue.h): taken from the module panels
// in one step and applied to them in one step. GUI thread only.
#pragma once
#include <string>
#include <vector>

#include "base/json.h"
#include "projects/documentValue.h"

class OrxProjectEditor;

namespace orx {

// An image of the project that its load did not open (failed, not reached, or dropped for
// its size), with the layers it had, so that a later store keeps them. A layer that the
// project did not hold for it is absent.
struct UnopenedImage {
  std::string path;
  std::optional<TripodLayerRecord> tripod;
  std::optional<BlendingLayerRecord> average, separation, creative, xdof;
};

// The editor's state: the row's values, "ParameterSet", "Images" (the editor's images, then
// those of `unopened` it does not hold), "Orientation", the panorama switches, "Active" and
// the module sections. Blending layers carry their image's "Path"; the unopened images'
// layers follow the rows', and an unopened image without a Tripod layer gets a neutral one.
ProjectDocument takeProjectDocument(OrxProjectEditor& editor, const ProjectRowValues& row,
                                    const std::vector<UnopenedImage>& unopened);

// Applies "Orientation", the panorama switches and, unless "Active" is absent (then the
// images are merely aligned and handed to the modules), every module section; the editor
// holds the project's images.
void applyProjectDocument(OrxProjectEditor& editor, const ProjectDocument& document);

// Replaces the members of `project` by the editor's state (takeProjectDocument, written).
void storeProjectObject(OrxProjectEditor& editor, const ProjectRowValues& row,
                        const std::vector<UnopenedImage>& unopened, json::Object& project);

// The images of `paths` that the editor does not hold, with their layers in `document`.
std::vector<UnopenedImage> unopenedImages(OrxProjectEditor& editor,
                                          const std::vector<std::string>& paths,
                                          const ProjectDocument& document);

}  // namespace orx
