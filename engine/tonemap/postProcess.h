// Post-processing: turns the tone-mapped luminance back into colour. The tone-mapped value
// is rescaled onto the merged image's EV span, passed through the mapping curve and the
// tone curve and placed below the top of the half range; each channel's offset from the
// pixel's luminance comes back around it, scaled by the saturation.
#pragma once
#include "base/evRange.h"
#include "engine/RenderSettings.h"

#include <memory>

namespace orx {

// A table's cell lookup by its axis rule, inlined for per-pixel use: the underflow
// below the axis, the overflow at or above its upper edge and for NaN.
class CellLookup {
 public:
  explicit CellLookup(const CellTable& table);
  double operator()(double x) const { return cells[cellOf(x)]; }
  int cellOf(double x) const { return axisCell(x, n, low, high); }
  int cellCount() const { return n + 2; }
  double cell(int k) const { return cells[k]; }
  int bins() const { return n; }
  double lower() const { return low; }
  double upper() const { return high; }

 private:
  const double* cells;
  int n;
  double low, high;
};

// The largest finite half value; the save variant limits every channel to it.
inline constexpr float halfMax = halfMaximum;

// Preview variant (RGB float out) and save variant (RGB half out, limited to halfMax, NaN
// stored as halfMax). The four levels are base levels whose windows have the same size;
// S (evHigh2 - evLow2) comes from the scene and the tables from the panel's MappingTables.
// When the measured window was flat (mappedMax == mappedMin) every pixel takes the middle of
// the curve's axis.
// A caller that holds the luminance of `hdr` as computeLuminancePyramid wrote it with the
// same balance and colour contrast (a level placed like `hdr`) may pass it: its values are
// the ones post-processing would compute, so they are read instead.
void postProcess(const MappingSettings& panel, const SceneState& scene,
                 const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<FloatRgb>& output,
                 const PyramidPreviewImage<float>* luminance = nullptr);
void postProcess(const MappingSettings& panel, const SceneState& scene,
                 const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<HalfRgb>& output,
                 const PyramidPreviewImage<float>* luminance = nullptr);

// Post-processing of one window prepared once and run over any of its rows, so that a pass
// can carry a few rows at a time through its stages while they are still in cache. The
// arguments as for postProcess; the levels must outlive it and keep their placement.
class PostProcessRows {
 public:
  // Out: FloatRgb (previews) or HalfRgb (save).
  template <class Out>
  PostProcessRows(const MappingSettings& panel, const SceneState& scene,
                  const PyramidPreviewImage<FloatRgb>& hdr,
                  const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                  PyramidPreviewImage<Out>& output,
                  const PyramidPreviewImage<float>* luminance = nullptr);
  ~PostProcessRows();

  // The rows that the four windows have in common.
  int rows() const;
  // Window rows [first, first + count), within rows().
  void run(int first, int count) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
  PyramidPreviewImage<FloatRgb>* floatOutput = nullptr;
  PyramidPreviewImage<HalfRgb>* halfOutput = nullptr;
};

}  // namespace orx
