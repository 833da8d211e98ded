// Separation blending: every merged pixel comes from one source, the brightest whose green
// value on the merged scale stays within its row's separation limit, faded linearly into the
// next darker source over the Exposure Transition Range below that limit. A mask pyramid
// records which pixels came from rows selected in the list, and an anchor row, when one is
// included, replaces separated pixels by its own where that is safe (anchorBlending.h).
// Results are log2 values shifted so that the scene's evHigh2 lands at 15.99609375, floored
// at -15.99609375, as in Average blending.
#pragma once
#include "engine/RenderSettings.h"
#include "engine/blend/levelMerge.h"

#include <memory>
#include <vector>

namespace orx {

// Mask values: 1 where the pixel was taken from a row selected in the list, else 0. The mask
// is written only while SeparationSettings::mask is on.

// Converts a pixel's three log2 channel values of `row`'s image to the merged scale, in
// place: under Auto exposure plus the row's matching offset (cell of the value) and channel
// offset, under Exif plus (row.relativeEv - referenceEv); then plus the white-balance offset.
void toMergedIntensity(float v[3], const SeparationRow& row, bool autoExposure,
                       double referenceEv);

// Merges every output level and writes the mask levels of the same sizes. Rows are walked
// from the last to the first and paired with their source pyramid by identity; included rows
// without a pyramid take no part, and the top-most included row with "Anchor" on is the
// anchor. Source, mask and anchor levels are found by the output level's size. With no row
// taking part the output becomes (0, 0, 0), unshifted, and the mask 0. A level writes only
// its own area (views leave the borders to their neighbours); with an anchor a view's whole
// bordered area is merged in private levels first, since the anchor step reads neighbours.
// Throws vigra's PreconditionViolation when a level is missing or holds no pixels
// (checkPreviewStages finds this before a team starts). `reads`: what the caller reads of
// the output (see SeparationOutput).
enum class SeparationOutput {
  everyLevel,
  // Only the finest level's window, and no mask (the save): with an anchor the coarser levels
  // keep the separation the anchor's statistics are measured on, unreplaced, and the anchor
  // replaces the finest level's pixels in its window alone. Each level is separated and
  // measured only as far as the finest window's statistics reach: the finest over its window
  // and the column and row past it, a coarser one a few positions around its window.
  finestWindow
};
template <class HalfLevel, class FloatLevel, class MaskLevel>
void blendSeparation(const SeparationSettings& panel, const SceneState& scene,
                     const SourcePyramids<HalfLevel>& images, std::vector<FloatLevel>& output,
                     std::vector<MaskLevel>& mask,
                     SeparationOutput reads = SeparationOutput::everyLevel);

// Separates one level over its own area. `layers` are the rows taking part, lowest
// (brightest) first; `sources` their levels of the output's size, placed like it; `mask` the
// mask level of that size, or null; evLast the relative EV of the last layer.
void blendSeparationLevel(const SeparationSettings& panel, const SceneState& scene,
                          const std::vector<const SeparationRow*>& layers,
                          const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                          PyramidPreviewImage<FloatRgb>& output, PyramidPreviewImage<MaskValue>* mask,
                          double evLast);

// The separation of one level (blendSeparationLevel) as a LevelMerge. The levels must outlive
// it and keep their placement.
class SeparationLevelMerge : public LevelMerge {
 public:
  // As blendSeparationLevel.
  SeparationLevelMerge(const SeparationSettings& panel, const SceneState& scene,
                       const std::vector<const SeparationRow*>& layers,
                       const std::vector<const PyramidPreviewImage<HalfRgb>*>& sources,
                       PyramidPreviewImage<FloatRgb>& output, PyramidPreviewImage<MaskValue>* mask,
                       double evLast);
  // The merge of `output`, a level of the pyramid that blendSeparation would merge from
  // `images`, writing no mask; null when no row takes part or one is the anchor, whose step
  // reads neighbours.
  template <class HalfLevel>
  static std::unique_ptr<SeparationLevelMerge> of(const SeparationSettings& panel,
                                                  const SceneState& scene,
                                                  const SourcePyramids<HalfLevel>& images,
                                                  PyramidPreviewImage<FloatRgb>& output);

  const BufferRect& area() const override { return area_; }
  void run(const BufferRect& part) const override;
  // The same, asking for every layer's rows two ahead of the rows merged: for a caller that
  // reads the layers again right after (the anchor step). Merges that only read their rows
  // once run faster without.
  void runReadingAhead(const BufferRect& part) const;

  // A row's three channels on the merged scale (toMergedIntensity), one float per half bit
  // pattern. Under Exif a value is also float(double(float(exifOffset + double(v))) +
  // wbOffsets[c]), which vector rows compute rather than look up.
  struct MergedScale {
    std::vector<float> channel[3];
    bool exif = false;
    double exifOffset = 0.0;  // relative EV minus the reference EV
    double wbOffsets[3] = {0.0, 0.0, 0.0};
  };
  // One row taking part, as the pixel loop reads it.
  struct Layer {
    std::shared_ptr<const MergedScale> scale;
    const float* merged[3];
    double limit;  // green separation limit
    float above;   // floatAbove(limit): a float green exceeds it where it exceeds the limit
    double low;    // where the transition into the next darker layer begins
    MaskValue mark;
  };

 private:
  void separate(const BufferRect& part, bool readAhead) const;

  std::vector<Layer> layers;
  std::vector<const PyramidPreviewImage<HalfRgb>*> sources;
  PyramidPreviewImage<FloatRgb>* output;
  PyramidPreviewImage<MaskValue>* mask;
  float shift;
  BufferRect area_;
};

// The anchor row that blendSeparation would use for the rows `shown`: the top-most included
// row with "Anchor" on; null when there is none.
const SeparationRow* separationAnchor(const SeparationSettings& panel,
                                      const std::vector<int>& shown);

}  // namespace orx
