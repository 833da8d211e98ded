/*
 * Renders a stored project to a file without the editor's widgets. fillRecordParts (run by the
 * caller) fills the blending and tone parts of the settings from the project's records.
 * renderProjectToFile then adds the alignment part, re-reduces pyramids whose wrap disagrees with
 * the panorama switch, and derives the save settings. A private RenderSession measures the chain
 * as the Navigator would, and the save job writes through a temporary file. The pyramid modes in
 * fillAlignmentPart read the blend mode and tone operator, so the caller's part must already be in
 * the settings. renderProjectInBackground runs the same file render as a background task and waits
 * for it.
 */
#include "projects/projectRender.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/formatMessage.h"
#include "base/shownText.h"
#include "base/formatTables.h"
#include "base/i18n.h"
#include "base/temporaryFiles.h"
#include "engine/align/tripodShift.h"
#include "engine/render/renderPasses.h"
#include "engine/tonemap/toneFromRecord.h"
#include "image/model/ImageData.h"
#include "modules/exposureEstimation.h"
#include "modules/imageOrder.h"
#include "modules/refreshHistograms.h"
#include "pyramid/pyramidReduction.h"
#include "toolkit/backgroundTask.h"

namespace orx {

std::vector<AlignmentSource> storedTripodSources(const std::vector<Image>& images,
                                                 const AlignerRecord* record,
                                                 const std::vector<std::string>& documentImages) {
  std::vector<AlignmentSource> sources;
  // Without a record or its tripod layers, every image keeps its current shift.
  const auto* layers = record && record->tripodLayers ? &*record->tripodLayers : nullptr;
  for (const Image& image : images) {
    ImageData& data = *image.data;
    AlignmentSource source{&data.levels, data.tripodShiftX, data.tripodShiftY};
    // The panel pairs layers with rows by path; a later layer of the same path wins.
    for (std::size_t i = 0; layers && i < layers->size() && i < documentImages.size(); ++i) {
      const auto& layer = (*layers)[i];
      if (!layer || documentImages[i] != image.fileName()) continue;
      const int orientation = data.exifOrientation();
      int h = 0, v = 0;
      // The current stored shift is turned into the panel's shown values under the EXIF
      // orientation, so that an absent layer member keeps the current value.
      shownShift(orientation, source.shiftX, source.shiftY, h, v);
      const RgbHalfRows base = data.baseWindow();
      storedTripodShift(orientation, layer->horizontal.value_or(h), layer->vertical.value_or(v),
                        base.width, base.height, source.shiftX, source.shiftY);
    }
    sources.push_back(source);
  }
  return sources;
}

bool tripodPanelShown(const AlignerRecord* record, bool handheldOffered) {
  // A null record or an unset active panel leaves the Tripod panel shown.
  return !(handheldOffered && record && record->active && *record->active == "Handheld");
}

PyramidModes navigatorPyramidModes(const RenderSettings& s) {
  int hdrBound = pyramidOneLevel;
  // The HDR stage needs pyramids from the reference for Creative, and for Separation when any row
  // is anchored. Otherwise one level suffices.
  if (s.blendMode == blendCreativeMode) hdrBound = pyramidFromReference;
  if (s.blendMode == blendSeparationMode &&
      std::any_of(s.separation.rows.begin(), s.separation.rows.end(),
                  [](const SeparationRow& row) { return row.anchor; }))
    hdrBound = pyramidFromReference;
  // Only the compressor operator needs the luminance pyramid from full size.
  const int luminanceBound = s.toneOperator == compressorOperator ? pyramidFromFullSize
                                                                  : pyramidOneLevel;
  return cascadePyramidModes({}, {pyramidOneLevel, hdrBound, luminanceBound},
                             ModeStage::luminance, pyramidOneLevel)
      .modes;
}

SceneState panoramaScene(const PanoramaRecord& record) {
  SceneState scene;
  scene.pano360 = record.pano360.value_or(false);
  scene.zenith = record.zenith.value_or(false);
  scene.nadir = record.nadir.value_or(false);
  return scene;
}

void fillAlignmentPart(RenderSettings& s, const ProjectDocument& document,
                       const std::vector<Image>& images, bool handheldOffered) {
  const AlignerRecord* aligner = document.aligner ? &*document.aligner : nullptr;
  // Tile sizes and pyramid modes follow the Navigator. The modes read the blend mode and tone
  // operator that fillRecordParts set.
  s.tileWidth = s.tileHeight = navigatorTileSize;
  s.tripodShown = tripodPanelShown(aligner, handheldOffered);
  // A project without an "Images" list pairs no layer, so every image keeps its shift.
  s.tripod = storedTripodSources(images, aligner, document.images.value_or(std::vector<std::string>()));
  const PyramidModes modes = navigatorPyramidModes(s);
  s.imagePyramidMode = modes.image;
  s.hdrPyramidMode = modes.hdr;
  s.luminancePyramidMode = modes.luminance;
  s.scene = panoramaScene(document.panorama);
  // The pole means are cleared and measuring switched off, so the scene starts unmeasured until
  // measureAsNavigator runs.
  s.mapping.compressor.topRowMeans.clear();
  s.mapping.compressor.bottomRowMeans.clear();
  s.mapping.compressor.measurePoles = false;
}

int navigatorBandCount(const RenderSettings& settings, vigra::Diff2D fullSize) {
  // A throwaway session with no images, built only to count the levels of the HDR pyramid.
  RenderSession session;
  session.placeNavigator(fullSize);
  const PyramidModes modes = navigatorPyramidModes(settings);
  session.buildNavigatorSet(SetLayout{0, {modes.image, modes.hdr, modes.luminance}}, settings.scene);
  return int(session.navigatorSet().hdr.size());
}

void fillRecordParts(RenderSettings& s, const ProjectDocument& document,
                     const std::vector<Image>& images, const BlendingInputs& inputs,
                     double displayDynamicRange) {
  // Without "Active", the exposer and tone records are defaults and no white balance is read, as
  // in a fresh editor.
  const bool applied = document.active.has_value();
  const ExposerRecord exposer =
      applied && document.exposer ? *document.exposer : ExposerRecord{};
  const WhiteBalanceRecord* balance =
      applied && document.whiteBalance ? &*document.whiteBalance : nullptr;
  // The panels read histograms counted over the images' overlap under their stored shifts,
  // as the editor's open counts them.
  std::vector<Image> counted = images;
  const std::vector<AlignmentSource> shifts =
      storedTripodSources(images, document.aligner ? &*document.aligner : nullptr,
                          document.images.value_or(std::vector<std::string>()));
  // storedTripodSources returns one source per image, so shifts[i] matches counted[i].
  for (std::size_t i = 0; i < counted.size(); ++i) {
    counted[i].data->tripodShiftX = shifts[i].shiftX;
    counted[i].data->tripodShiftY = shifts[i].shiftY;
  }
  refreshHistograms(counted);
  const BlendingChoice blending =
      blendingFromRecord(exposer, balance, blendingImages(images), inputs);
  s.blendMode = blending.blendMode;
  s.shownRows = blending.shownRows;
  s.average = blending.average;
  s.creative = blending.creative;
  // The Navigator copies Separation's rows only while its tab is shown.
  s.separation = s.blendMode == blendSeparationMode ? blending.separation : SeparationSettings{};
  s.whiteBalance = blending.whiteBalance;
  publishValueRange(blending.range, s.publishedRange);

  const ToneMappingRecord tone =
      applied && document.toneMapping ? *document.toneMapping : ToneMappingRecord{};
  // A first pass with 0 bands only yields the operator, which navigatorBandCount needs for the
  // luminance mode. The second pass below uses the real band count.
  s.toneOperator = toneFromRecord(tone, 0, displayDynamicRange).toneOperator;
  // The scene is set before the band count because the navigator set is built for it.
  if (!images.empty()) s.scene = panoramaScene(document.panorama);
  // Sized as the save measures: the finest level of the panels' first image.
  const int bands =
      images.empty() ? 0 : navigatorBandCount(s, darkestFirst(images).front().data->levels.back().levelSize);
  const ToneChoice choice = toneFromRecord(tone, bands, displayDynamicRange);
  s.toneOperator = choice.toneOperator;
  s.luminancePyramidMode = choice.luminancePyramidMode;
  s.mapping = choice.mapping;
}

bool measureAsNavigator(RenderSettings& settings, vigra::Diff2D fullSize) {
  RenderSession session;
  session.setTiling(navigatorStripRows, navigatorTileSize, navigatorTileSize);
  session.placeNavigator(fullSize);
  // One layer per tripod source, with the three pyramid modes the settings already hold.
  const SetLayout layout{int(settings.tripod.size()),
                         {settings.imagePyramidMode, settings.hdrPyramidMode,
                          settings.luminancePyramidMode}};
  session.buildNavigatorSet(layout, settings.scene);
  // As the Compressor's panel does when a panorama's chain starts: a pole table of one entry
  // per band, which the chain fills and the save then reads.
  ChainPanels panels;
  const std::shared_ptr<PoleTable> poles = settings.mapping.compressor.poles;
  const int bands = int(settings.mapping.compressor.gains.size());
  // The lambda holds its own copy of the pole pointer and band count; turning statistics on resets
  // the table to one entry per band.
  panels.setBandStatistics = [poles, bands](bool on) {
    if (on && poles) poles->reset(bands);
  };
  const NavigatorMeasurements measured =
      session.renderNavigator(settings, NavigatorStage::alignment, panels);
  // A re-run request discards the measurements and leaves settings unmeasured.
  if (settings.rerunRequested && settings.rerunRequested()) return false;
  settings = withMeasurements(std::move(settings), measured);
  // Measuring is switched off once the measurements are in the settings.
  settings.mapping.compressor.measurePoles = false;
  return true;
}

DisplayLevels navigatorDisplayLevels(double ev) {
  // Until a range is set the lookup keeps its first ratio, 65535 to 1.
  const double white = 65536.0;
  // For ev 7 black is 65536 / 2^7 = 512. An ev of 0 or below gives 65536 / 65535, the 65535 to 1
  // ratio.
  return {ev > 0 ? white / std::exp2(ev) : white / 65535.0, white};
}

SaveSettings projectSaveSettings(const ProjectOutput& output, const std::vector<Image>& images,
                                 bool panorama, const std::string& outputPath) {
  SaveSettings s;
  s.path = outputPath;
  applyOutputChoice(s, output.choice, output.embeddedProfile);
  // Compression is looked up through the chosen format's group. An unknown format or a group with
  // no text keeps the default from applyOutputChoice.
  const auto format = outputFormats.find(s.format);
  if (format != outputFormats.end()) {
    const auto compression = output.compressionByGroup.find(format->second.group);
    if (compression != output.compressionByGroup.end()) s.compression = compression->second;
  }
  s.displayLevels = navigatorDisplayLevels(output.displayDynamicRange);
  s.panorama = panorama;
  s.copyMetadata = output.save.copyMetadata;
  s.overrideResolution = output.save.overrideResolution;
  s.xResolution = output.save.xResolution;
  s.yResolution = output.save.yResolution;
  // Without images the size, orientation and metadata source stay unset.
  if (images.empty()) return s;
  // The first row of the panels, darkest first, gives the size, the orientation the
  // Navigator shows and the metadata.
  const Image first = darkestFirst(images).front();
  // An image without levels leaves width and height at their defaults.
  if (!first.data->levels.empty()) {
    s.width = first.data->levels.back().levelSize.x;
    s.height = first.data->levels.back().levelSize.y;
  }
  s.orientation = first.data->exifOrientation();
  s.metadataSource = first.fileName();
  return s;
}

namespace {

// The images' coarser levels reduced with the wrap of the scene, as the Navigator does for an
// image loaded while the switch stood otherwise.
void wrapForPanorama(const std::vector<Image>& images, bool pano360) {
  for (const Image& image : images) {
    ImageData* data = image.data;
    // Images without data, or whose wrap already matches the scene, are not reduced again.
    if (!data || data->wrap == pano360) continue;
    data->wrap = pano360;
    reducePyramid(data->levels, data->wrap);
  }
}

}  // namespace

bool renderProjectToFile(const ProjectRenderInput& in, const std::string& outputPath,
                         std::string& error) {
  error.clear();
  // An empty image list fails before any settings are built.
  if (in.images.empty()) {
    error = formatMessage(_("\"%s\" could not be saved: the project has no image that opened."),
                          shownText(outputPath));
    return false;
  }
  RenderSettings settings = in.settings;
  fillAlignmentPart(settings, in.document, in.images, in.handheldOffered);
  // The wrap must match before the measurement, which reads the images' levels.
  wrapForPanorama(in.images, settings.scene.pano360);
  SaveSettings save = projectSaveSettings(in.output, in.images, settings.scene.pano360, outputPath);
  save.copyAhead = in.copyAhead;
  try {
    // The navigator is placed at the save size, the size the save writes. A re-run request returns
    // false with error still empty.
    if (!measureAsNavigator(settings, vigra::Diff2D(save.width, save.height))) return false;
  } catch (const std::runtime_error& refusal) {
    error = formatMessage(_("\"%s\" could not be saved."), shownText(outputPath)) + "\n" +
            refusal.what();
    return false;
  }
  if (!createTemporaryFile(outputPath, save.temporaryPath, error)) return false;
  // The renderer uses the measured settings by reference; it runs inside renderAndWriteImage,
  // while settings is still alive.
  const SaveRenderer renderer = [&settings](std::vector<SaveLevel>& output,
                                            const PreviewGeometry& tiles, std::string& why) {
    return renderImage(settings, output, tiles, why);
  };
  const SaveOutcome outcome = renderAndWriteImage(save, in.inputProfile, renderer, error);
  // Gone once renamed over the target; left by a failed or cancelled job.
  removeTemporaryFile(save.temporaryPath);
  // A failure without its own message gets a generic one. Any outcome other than written returns
  // false.
  if (outcome == SaveOutcome::failed && error.empty())
    error = formatMessage(_("\"%s\" could not be saved."), shownText(outputPath));
  return outcome == SaveOutcome::written;
}

bool renderProjectInBackground(const ProjectRenderInput& in, const std::string& outputPath,
                               std::string& error) {
  bool ran = false, written = false;
  error.clear();
  // The lambda captures by reference and sets ran when it starts, so ran stays false only if the
  // task never ran.
  runInBackground([&] {
    ran = true;
    written = renderProjectToFile(in, outputPath, error);
  });
  if (!ran)
    error = formatMessage(_("\"%s\" was not written: another task was running."),
                          shownText(outputPath));
  return written;
}

}  // namespace orx
