// The render passes: the full-size save in tiles, the preview tile pass and the region pass,
// each running the stages alignment view, HDR creation, luminance, tone mapping and
// post-processing over one pipeline's pyramids, and the two stage dispatchers.
//
// Every pass reads the panels only through the RenderSettings snapshot. Results do not depend
// on the number of threads nor, for the pixel-local stages, on the tile size. A re-run
// request (RenderSettings::rerunRequested) turns every following tile into a no-op.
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
// nothing (xDOF), the mapping tables or the tone lookup are missing, or the output is not one
// placed level of the full size. With the aligner's Handheld panel shown the image pyramids
// are filled unshifted.
bool renderImage(const RenderSettings& settings, std::vector<PyramidPreviewImage<HalfRgb>>& output,
                 const PreviewGeometry& geometry, std::string& error);
// The body of renderImage's thread team; call it from inside a parallel region.
void renderImageTiles(const RenderSettings& settings,
                      std::vector<PyramidPreviewImage<HalfRgb>>& output,
                      const PreviewGeometry& geometry);

// The body of a thread team re-rendering the window of one preview pipeline in tiles of
// settings.tileWidth x tileHeight. `geometry` is that of the pipeline's finest HDR level.
void renderPreviewTiles(const PreviewGeometry& geometry, PipelinePyramids& pipeline,
                        PreviewStageFlags flags, const RenderSettings& settings);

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
