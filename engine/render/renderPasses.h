// The render passes: the full-size save in tiles, the preview tile pass and the region pass,
// each running the stages alignment view, HDR creation, luminance, tone mapping and
// post-processing over one pipeline's pyramids, and the two stage dispatchers.
//
// Every pass reads the panels only through the RenderSettings snapshot. Results do not depend
// on the number of threads nor, for the pixel-local stages, on the tile size. A re-run
// request (RenderSettings::rerunRequested) turns every following tile into a no-op.
// Passes that run a team of threads check everything their kernels require before the team
// starts and raise std::runtime_error with the kernel's message, so that a failure reaches
// the caller; nothing is thrown inside a team.
#pragma once
#include "engine/RenderSettings.h"

#include <string>

namespace orx {

// The stages a preview pass runs, in this order.
struct PreviewStageFlags {
  bool alignmentView = false;   // fill the image pyramids from the sources, shifted
  bool hdrCreation = false;     // merge by the exposer's blending mode
  bool toneMapping = false;     // luminance (tile pass only) and the tone-mapping operator
  bool postProcessing = false;  // colour back into the output pyramid
};

// The full-size image in tiles of geometry.window, every stage, into `output`: one level,
// already placed by the caller at full size = reference size = window. Runs a team of
// workerThreadCount() threads; one progress step per rendered tile. An image without pixels
// renders nothing. False with a message, before any tile, when the blending mode merges
// nothing (xDOF), the mapping tables or the tone lookup are missing, the output is not one
// placed level of the full size, or the stages refuse the settings (checkPreviewStages, a
// kernel's precondition); it throws none of these. With the aligner's Handheld panel shown
// the image pyramids are filled unshifted.
bool renderImage(const RenderSettings& settings, std::vector<PyramidPreviewImage<HalfRgb>>& output,
                 const PreviewGeometry& geometry, std::string& error);
// renderImage after its own checks: checks the stages on one thread's pyramids, then renders
// the tiles on a team of workerThreadCount() threads.
void renderImageTiles(const RenderSettings& settings,
                      std::vector<PyramidPreviewImage<HalfRgb>>& output,
                      const PreviewGeometry& geometry);

// Re-renders the window of one preview pipeline in tiles of settings.tileWidth x tileHeight on
// a team of workerThreadCount() threads, after checkPreviewStages. `geometry` is that of the
// pipeline's finest HDR level.
void renderPreviewTiles(const PreviewGeometry& geometry, PipelinePyramids& pipeline,
                        PreviewStageFlags flags, const RenderSettings& settings);

// Whether the blending mode's merge reads its sources beyond a pixel's own position, so that a
// pass must finish the alignment view of every tile or region before merging any of them.
bool mergeReadsNeighbours(const RenderSettings& settings);

// Raises std::runtime_error when the stages `flags` cannot run on `pipeline`: a shown row
// without image pyramid or full-resolution source, a level size some source lacks, a row
// without weight table, a level without pixels, missing base levels or mapping tables.
// `computesLuminance`: the pass computes the luminance (tile passes, the save);
// `fillsUnshifted`: the alignment view copies the images also with the Handheld panel (the
// save). Callers of renderPreviewRegion call it before their team starts.
void checkPreviewStages(const RenderSettings& settings, PreviewStageFlags flags,
                        PipelinePyramids& pipeline, bool computesLuminance, bool fillsUnshifted);

// The stages for one region on the calling thread, on views the caller made (image views
// indexed by row identity). Computes no luminance: callers measure it for the whole pipeline
// beforehand. One progress step.
void renderPreviewRegion(const RenderSettings& settings, PipelineViews& views,
                         PreviewStageFlags flags, const PreviewGeometry& region);

// HDR creation by settings.blendMode (nothing for xDOF), on views.
void runHdrCreationStage(const RenderSettings& settings,
                         const SourcePyramids<PyramidPreviewImageView<HalfRgb>>& images,
                         std::vector<PyramidPreviewImageView<FloatRgb>>& hdr,
                         std::vector<PyramidPreviewImageView<MaskValue>>& mask);
// Tone mapping by settings.toneOperator, on views.
void runToneMappingStage(const RenderSettings& settings,
                         std::vector<PyramidPreviewImageView<float>>& luminance,
                         std::vector<PyramidPreviewImageView<float>>& toneMapped);

}  // namespace orx
