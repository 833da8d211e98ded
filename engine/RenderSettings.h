// What a render pass reads besides its pyramids: plain copies of the module panels' values,
// taken on the GUI thread before the background task starts, so that no kernel reads a
// widget. The views layer fills them; tests fill them directly.
#pragma once
#include "base/cellTable.h"
#include "engine/SceneState.h"
#include "engine/records/panelDefaults.h"
#include "engine/tonemap/compressorSettings.h"
#include "engine/tonemap/toneLut.h"
#include "pyramid/previewPyramid.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orx {

// Rows are identified by their image: the position of the source image in the list of
// loaded images, which every module panel lists in the same order. Kernels pair a source
// pyramid with a row by this number, never by position among the shown rows.

// One row of the tripod panel: the image's full-resolution pyramid (finest last) and its
// tripod shift in full-resolution pixels.
struct AlignmentSource {
  const std::vector<PyramidPreviewImage<HalfRgb>>* pyramid = nullptr;  // not owned
  int shiftX = 0;
  int shiftY = 0;
};

// One row of a blending panel.
struct ExposeRow {
  int image = 0;              // row identity
  bool included = true;       // "Include"
  double relativeEv = 0.0;    // the green "rel. EV"
  bool wbReference = false;   // "WB Ref."
  double wbOffsets[3] = {0.0, 0.0, 0.0};   // R, G, B; all 0 unless some row is the reference
  std::shared_ptr<const CellTable> weights;  // the weighting curve over the EV axis
};

// The Average panel, rows in list order (darkest image first).
struct AverageSettings {
  std::vector<ExposeRow> rows;
  bool colorPlus = false;  // "Color+"
};

// The Creative panel: rows top first (only identity, include and weight table are read) and
// the three tables sampled from its curves. A rebuilt table replaces the panel's pointer; a
// table once published is never changed, so a render keeps reading the one it started with.
struct CreativeSettings {
  std::vector<ExposeRow> rows;
  std::shared_ptr<const CellTable> intensityWeights;   // over the Intensity curve's x range
  std::shared_ptr<const CellTable> saturationWeights;  // over 0 .. 3
  std::shared_ptr<const CellTable> contrastWeights;    // over 0 .. 3
};

// One row of the Separation panel.
struct SeparationRow {
  int image = 0;                   // row identity
  bool included = true;            // "Include"
  bool selected = false;           // selected in the list: the mask marks its pixels
  bool anchor = false;             // "Anchor", the moving-object anchor
  double relativeEv = 0.0;         // the green "rel. EV"
  double limits[3] = {0.0, 0.0, 0.0};          // "Intensity Separation" R, G, B, merged EV
  double channelOffsets[3] = {0.0, 0.0, 0.0};  // Auto exposure
  double wbOffsets[3] = {0.0, 0.0, 0.0};       // R, G, B; all 0 unless some row is the reference
  // Auto exposure: per-cell EV offsets of histogram matching, one table per channel.
  std::shared_ptr<const CellTable> matching[3];
};

// The Separation panel, rows in list order (darkest image first).
struct SeparationSettings {
  std::vector<SeparationRow> rows;
  bool autoExposure = true;       // "Auto"; else "Exif"
  bool mask = false;              // "Separation Mask"
  // "Exposure Transition Range", EV, 0 .. 1
  double transitionRange = panelDefaults::transitionRange;
  double anchorOpacity = panelDefaults::anchorOpacity;        // "Anchor Image Opacity", 0 .. 6
  double noiseSuppression = panelDefaults::noiseSuppression;  // "Noise suppression", whole, 1 .. 5
  float maxResponse = 0.0f;       // log2 of the input device's maximum response
};

enum BlendMode : int { blendAverageMode = 0, blendSeparationMode = 1, blendCreativeMode = 2,
                       blendXdofMode = 3 };
enum ToneMappingOperator : int { identityOperator = 0, simplexOperator = 1, receptorOperator = 2,
                                 compressorOperator = 3 };

// The red and blue balance sliders of the white-balance tool, log2 units.
struct WhiteBalance {
  double red = panelDefaults::whiteBalance;
  double blue = panelDefaults::whiteBalance;
};

// The tables that the mapping histogram measures on the navigator pipeline and that
// post-processing then applies everywhere. Replaced whole, never changed in place, so a
// pass that still holds the previous ones reads consistent tables.
struct MappingTables {
  double mappedMin = 0.0;
  double mappedMax = 0.0;
  std::shared_ptr<const CellTable> mappingHistogram;   // 4097 bins over [-S, 0]
  std::shared_ptr<const CellTable> mappingCurveTable;  // 4097 bins over [-S, 0]
};

// The active operator panel of the tone-mapping module.
struct MappingSettings {
  double colorContrast = panelDefaults::colorContrast;      // "Color Contrast", 0 .. 10
  double saturation = panelDefaults::saturation;            // "Saturation", 0 .. 2
  double compression = panelDefaults::receptorCompression;  // Receptor "Compression ", 0 .. 10
  double brightness = panelDefaults::receptorBrightness;    // Receptor "Brightness", 0 .. 10
  MappingTables tables;
  std::shared_ptr<const CellTable> toneLut;  // 4097 bins, from the tone curve
  // The tone curve toneLut was built from. When present, the navigator chain re-ranges it
  // to the input range it measures and builds the lookup anew; else toneLut stays.
  std::optional<ToneCurveState> toneCurve;
  CompressorSettings compressor;             // the Compressor panel's per-band tables
};

// A source pyramid of one row, as a kernel receives it.
template <class Level>
struct SourcePyramid {
  int image = 0;                        // row identity
  std::vector<Level>* levels = nullptr;  // not owned
};
template <class Level>
using SourcePyramids = std::vector<SourcePyramid<Level>>;

// The pyramid set of one pipeline: one image pyramid per row of the exposer's active panel
// (indexed by row identity), the merged HDR, mask, luminance, tone-mapped and output
// pyramids.
template <template <class> class Level>
struct PyramidSet {
  std::vector<std::vector<Level<HalfRgb>>> images;
  std::vector<Level<FloatRgb>> hdr;
  std::vector<Level<MaskValue>> mask;
  std::vector<Level<float>> luminance;
  std::vector<Level<float>> toneMapped;
  std::vector<Level<FloatRgb>> output;
};
using PipelinePyramids = PyramidSet<PyramidPreviewImage>;
using PipelineViews = PyramidSet<PyramidPreviewImageView>;

// Which pyramid of a set a visitor is given; the stage modes follow it.
enum class SetPyramid { image, hdr, mask, luminance, toneMapped, output };

// Calls fn(pyramid, SetPyramid) for every pyramid of a set, in one order: the image pyramids
// by row identity, then the HDR, mask, luminance, tone-mapped and output pyramids. Adding a
// pyramid to PyramidSet means adding it here only.
template <class Set, class Fn>
void forEachPyramid(Set& set, Fn&& fn) {
  for (auto& pyramid : set.images) fn(pyramid, SetPyramid::image);
  fn(set.hdr, SetPyramid::hdr);
  fn(set.mask, SetPyramid::mask);
  fn(set.luminance, SetPyramid::luminance);
  fn(set.toneMapped, SetPyramid::toneMapped);
  fn(set.output, SetPyramid::output);
}

// The same walk over two sets side by side: fn(pyramidOfA, pyramidOfB, SetPyramid), the image
// pyramids up to the shorter of the two lists.
template <class SetA, class SetB, class Fn>
void forEachPyramidPair(SetA& a, SetB& b, Fn&& fn) {
  const std::size_t n = std::min(a.images.size(), b.images.size());
  for (std::size_t k = 0; k < n; ++k) fn(a.images[k], b.images[k], SetPyramid::image);
  fn(a.hdr, b.hdr, SetPyramid::hdr);
  fn(a.mask, b.mask, SetPyramid::mask);
  fn(a.luminance, b.luminance, SetPyramid::luminance);
  fn(a.toneMapped, b.toneMapped, SetPyramid::toneMapped);
  fn(a.output, b.output, SetPyramid::output);
}

// buildPreviewPyramid placed with the scene's panorama switches (wrap and poles).
template <class T>
bool buildScenePyramid(std::vector<PyramidPreviewImage<T>>& pyramid, int mode,
                       const PreviewGeometry& g, const SceneState& scene) {
  return buildPreviewPyramid(pyramid, mode, g, scene.pano360, scene.pyramidFlags());
}

// Everything a pass reads of the Navigator and its panels.
struct RenderSettings {
  int tileWidth = 128;   // preview tile pass
  int tileHeight = 128;

  bool tripodShown = true;               // the aligner shows its Tripod panel
  int imagePyramidMode = 1;              // aligner's stored pyramid mode
  std::vector<AlignmentSource> tripod;   // indexed by row identity

  int blendMode = blendAverageMode;  // the exposer's shown blending tab
  int hdrPyramidMode = 1;            // HDR and mask pyramids
  std::vector<int> shownRows;        // identities of the shown rows of the active panel, in order
  AverageSettings average;
  CreativeSettings creative;
  SeparationSettings separation;

  int toneOperator = identityOperator;
  int luminancePyramidMode = 1;
  MappingSettings mapping;
  WhiteBalance whiteBalance;
  SceneState scene;  // ranges, log range, pole means and panorama switches
  // The exposer's merged range and extreme pixels over a copy of `scene` (evLow .. evHigh2,
  // darkestPixel, brightestPixel), which the navigator chain's exposure stage takes over.
  SceneState publishedRange;

  // The background task's re-run request (any thread) and one step of the progress bar
  // (any thread, the bar locks itself). Empty: never re-run, no progress.
  std::function<bool()> rerunRequested;
  std::function<void()> progressStep;
};

}  // namespace orx
