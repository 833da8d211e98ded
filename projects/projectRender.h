// A stored project rendered to a file without the editor's widgets: the render settings that
// the Navigator and the alignment panel would derive from the project's records and its
// opened images, the Navigator's measurements made on a render session of its own, the save
// settings of the project's parameter set, and the save job writing the file named as an
// argument. The pixels are those an interactive save of the same project writes.
//
// The blending part (blend mode, rows, panels' settings, white balance, the exposer's merged
// range in publishedRange) and the tone-mapping part (operator, mapping settings with its
// tone curve) of the settings are the caller's; everything else is built here.
#pragma once
#include <lcms2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/RenderSettings.h"
#include "engine/blend/blendingFromRecord.h"
#include "engine/render/RenderSession.h"
#include "image/export/saveJob.h"
#include "image/model/Image.h"
#include "projects/documentValue.h"

namespace orx {

// The Navigator's tiling: the strip height of a navigator pass and the tile size of its tile
// passes.
inline constexpr int navigatorStripRows = 16;
inline constexpr int navigatorTileSize = 128;

// The Tripod rows of `record` for `images` (the opened images, in the project's order;
// `documentImages` the project's "Images", with which a layer pairs by path): each image's
// full-resolution pyramid and its shift as the Tripod panel would store it. A layer member
// that is absent, and an image without a layer, keeps the image's current shift.
std::vector<AlignmentSource> storedTripodSources(const std::vector<Image>& images,
                                                 const AlignerRecord* record,
                                                 const std::vector<std::string>& documentImages);

// Whether the alignment view shifts the images: the Tripod panel is shown unless the record
// asks for the Handheld panel and the editor offers it (`handheldOffered`).
bool tripodPanelShown(const AlignerRecord* record, bool handheldOffered);

// The pyramid modes a freshly built Navigator settles on for settings of this blend mode,
// Separation anchor and tone operator: the nested cascade from nothing built, each stage at
// least what its panel needs.
PyramidModes navigatorPyramidModes(const RenderSettings& settings);

// The scene of a project's panorama switches; an absent switch is off.
SceneState panoramaScene(const PanoramaRecord& record);

// The alignment part of `settings` for the project: Tripod panel, tripod sources, the three
// pyramid modes (after the caller's blending and tone parts, which decide two of them), and
// the scene's panorama switches; the scene's measured fields start unmeasured.
void fillAlignmentPart(RenderSettings& settings, const ProjectDocument& document,
                       const std::vector<Image>& images, bool handheldOffered);

// The levels of the HDR pyramid of a navigator set built for images of `fullSize` in the
// pyramid modes these settings lead to (navigatorPyramidModes): the Compressor's bands.
int navigatorBandCount(const RenderSettings& settings, vigra::Diff2D fullSize);

// The blending and tone-mapping parts of `settings` from the project's records alone, as the
// editor's panels hold them once it opened the project under the current set (`inputs` and
// `displayDynamicRange` are that set's): blend mode, rows and their tables, white balance,
// the merged range the exposer publishes, the operator and its mapping settings. A project
// stored without its shown module ("Active") leaves every panel as a fresh editor has it.
// `images` are opened, in the project's order.
void fillRecordParts(RenderSettings& settings, const ProjectDocument& document,
                     const std::vector<Image>& images, const BlendingInputs& inputs,
                     double displayDynamicRange);

// What the Navigator measures before a save, on a navigator set of its own placed and tiled
// as the editor's Navigator places and tiles it for images of `fullSize`: the whole chain is
// rendered once and `settings` come back with its scene, pole means, re-ranged tone curve,
// mapping tables and tone lookup. Raises std::runtime_error as RenderSession does; false when
// a re-run request cut the chain short.
bool measureAsNavigator(RenderSettings& settings, vigra::Diff2D fullSize);

// The save panel's choices, kept in the preferences.
struct SavePreferences {
  bool copyMetadata = true;
  bool overrideResolution = false;
  std::string xResolution = "72", yResolution = "72";
};

// What the shell knows of a project's parameter set and of the save panel.
struct ProjectOutput {
  OutputChoice choice;
  // The compression text of each output format group (OutputFormat::group).
  std::map<std::string, std::string> compressionByGroup;
  std::vector<unsigned char> embeddedProfile;  // of the project's first image; empty: none
  double displayDynamicRange = 7;              // EV, the set's display range
  SavePreferences save;
};

// The display levels of the Navigator's lookup for a display range of `ev`: white at 2^16,
// black `ev` stops below it.
DisplayLevels navigatorDisplayLevels(double ev);

// The save settings of the project's output for `images` (opened, in the project's order)
// written to `outputPath`; the temporary path is left empty for the caller.
SaveSettings projectSaveSettings(const ProjectOutput& output, const std::vector<Image>& images,
                                 bool panorama, const std::string& outputPath);

// Everything a project's render reads, all plain values.
struct ProjectRenderInput {
  std::vector<Image> images;  // opened, in the project's order
  ProjectDocument document;   // the stored project
  // The blending and tone parts filled by the caller, with its re-run request and progress
  // step; the rest is built by renderProjectToFile.
  RenderSettings settings;
  ProjectOutput output;
  cmsHPROFILE inputProfile = nullptr;  // the set's working profile; not owned
  bool handheldOffered = false;
  // The metadata copy's exiftool when the caller started it early; else the save starts it.
  std::shared_ptr<MetadataCopyAhead> copyAhead;
};

// Renders the project and writes it to `outputPath` through a temporary file beside it. Runs
// on a background task's thread; images whose levels were reduced without the panorama's
// wrap (or with it, for no panorama) are reduced anew, as the Navigator does. False with `error` naming the file and the cause when it was
// not written (empty `error`: cut short by a re-run request); true when written, `error` then
// empty or saying that the metadata could not be copied.
bool renderProjectToFile(const ProjectRenderInput& in, const std::string& outputPath,
                         std::string& error);

// GUI thread: renders the project to `outputPath` as a background task (renderProjectToFile)
// and returns when it has ended. False with `error` as that gives it, or naming the file when
// another task kept the render from running.
bool renderProjectInBackground(const ProjectRenderInput& in, const std::string& outputPath,
                               std::string& error);

}  // namespace orx
