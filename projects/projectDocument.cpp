#include "projects/projectDocument.h"

#include <algorithm>

#include "engine/SceneState.h"
#include "image/model/ImageData.h"
#include "modules/ORXAlignerUI.h"
#include "modules/panelRecords.h"
#include "projects/OrxProjectEditor.h"
#include "tonemap/ORXCompressorUI.h"
#include "views/OrxWhiteBalanceTool.h"

namespace orx {

namespace {

std::vector<std::string> editorPaths(OrxProjectEditor& editor) {
  std::vector<std::string> paths;
  for (const Image& image : editor.editorImages()) paths.push_back(image.fileName());
  return paths;
}

void appendKept(std::optional<BlendingLayers>& layers,
                const std::vector<UnopenedImage>& unopened,
                std::optional<BlendingLayerRecord> UnopenedImage::*kept) {
  if (!layers) layers.emplace();
  for (const UnopenedImage& image : unopened)
    if (image.*kept) layers->push_back(image.*kept);
}

// The blending layer of `path` in a mode's layers: by "Path" only.
template <class Section>
std::optional<BlendingLayerRecord> keptLayer(const std::optional<Section>& section,
                                             const std::string& path) {
  if (!section || !section->layers) return std::nullopt;
  for (const std::optional<BlendingLayerRecord>& layer : *section->layers)
    if (layer && layer->path && *layer->path == path) return layer;
  return std::nullopt;
}

}  // namespace

ProjectDocument takeProjectDocument(OrxProjectEditor& editor, const ProjectRowValues& row,
                                    const std::vector<UnopenedImage>& unopened) {
  // An image opened again since the load is the editor's now.
  std::vector<UnopenedImage> kept;
  const std::vector<std::string> opened = editorPaths(editor);
  for (const UnopenedImage& image : unopened)
    if (std::find(opened.begin(), opened.end(), image.path) == opened.end()) kept.push_back(image);
  ProjectDocument d;
  d.row = row;
  d.parameterSet = editor.parameterSetName();
  d.images = opened;
  for (const UnopenedImage& image : kept) d.images->push_back(image.path);
  if (!editor.editorImages().empty())
    d.orientation = editor.editorImages().front().data->exifOrientation();
  const SceneState& scene = editor.panorama().state();
  d.panorama = PanoramaRecord{scene.pano360, scene.zenith, scene.nadir};
  d.active = editor.shownModule();

  d.aligner = alignerRecord(editor.aligner(), opened);
  // Keyed by position in "Images": an image without its old layer gets a neutral one.
  for (const UnopenedImage& image : kept)
    d.aligner->tripodLayers->push_back(image.tripod ? *image.tripod
                                                    : TripodLayerRecord{true, 0.0, 0.0});

  d.exposer = exposerRecord(editor.exposer());
  appendKept(d.exposer->average->layers, kept, &UnopenedImage::average);
  appendKept(d.exposer->separation->layers, kept, &UnopenedImage::separation);
  appendKept(d.exposer->creative->layers, kept, &UnopenedImage::creative);
  appendKept(d.exposer->xdof->layers, kept, &UnopenedImage::xdof);

  d.whiteBalance = editor.whiteBalanceTool().record();
  d.toneMapping = editor.compressor().record();
  return d;
}

void storeProjectObject(OrxProjectEditor& editor, const ProjectRowValues& row,
                        const std::vector<UnopenedImage>& unopened, json::Object& project) {
  project = writeProjectDocument(takeProjectDocument(editor, row, unopened));
}

std::vector<UnopenedImage> unopenedImages(OrxProjectEditor& editor,
                                          const std::vector<std::string>& paths,
                                          const ProjectDocument& document) {
  const std::vector<std::string> opened = editorPaths(editor);
  const auto* tripodLayers =
      document.aligner && document.aligner->tripodLayers ? &*document.aligner->tripodLayers
                                                          : nullptr;
  const auto* exposer = document.exposer ? &*document.exposer : nullptr;
  std::vector<UnopenedImage> result;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (std::find(opened.begin(), opened.end(), paths[i]) != opened.end()) continue;
    UnopenedImage image;
    image.path = paths[i];
    if (tripodLayers && i < tripodLayers->size()) image.tripod = (*tripodLayers)[i];
    if (exposer) {
      image.average = keptLayer(exposer->average, paths[i]);
      image.separation = keptLayer(exposer->separation, paths[i]);
      image.creative = keptLayer(exposer->creative, paths[i]);
      image.xdof = keptLayer(exposer->xdof, paths[i]);
    }
    result.push_back(std::move(image));
  }
  return result;
}

void applyProjectDocument(OrxProjectEditor& editor, const ProjectDocument& d) {
  PanoramaSwitches& switches = editor.panorama();
  if (d.panorama.pano360) switches.setPanorama360(*d.panorama.pano360);
  if (d.panorama.zenith) switches.setZenith(*d.panorama.zenith);
  if (d.panorama.nadir) switches.setNadir(*d.panorama.nadir);
  if (d.orientation)
    for (Image& image : editor.editorImages()) image.data->orientation = *d.orientation;
  if (!d.active) {
    editor.updateModules(true);
    return;
  }
  const std::vector<std::string> images = d.images.value_or(std::vector<std::string>());
  editor.aligner().setImages(editor.editorImages());
  if (d.aligner) applyAlignerRecord(editor.aligner(), *d.aligner, images);
  editor.updateModules(false);
  editor.showModule(*d.active);
  if (d.exposer) applyExposerRecord(editor.exposer(), *d.exposer, images.size());
  if (d.whiteBalance) editor.whiteBalanceTool().applyRecord(*d.whiteBalance);
  if (d.toneMapping) editor.compressor().applyRecord(*d.toneMapping);
}

}  // namespace orx
