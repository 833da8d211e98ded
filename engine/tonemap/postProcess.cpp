#include "engine/tonemap/postProcess.h"

#include "engine/render/levelAreas.h"
#include "engine/tonemap/luminance.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orx {

CellLookup::CellLookup(const TH1D& table)
    : cells(table.GetArray()),
      n(table.GetNbinsX()),
      low(table.GetXaxis()->GetXmin()),
      high(table.GetXaxis()->GetXmax()) {}

namespace {

inline void store(FloatRgb& to, float r, float g, float b) { to = FloatRgb(r, g, b); }

inline half limited(float v) { return half(v < halfMax ? v : halfMax); }

inline void store(HalfRgb& to, float r, float g, float b) {
  to = HalfRgb(limited(r), limited(g), limited(b));
}

template <class Out>
void postProcessLevel(const MappingSettings& panel, const PyramidPreviewImage<FloatRgb>& hdr,
                      const WhiteBalance& wb, const PyramidPreviewImage<float>& toneMapped,
                      PyramidPreviewImage<Out>& output) {
  vigra_precondition(panel.tables.mappingCurveTable && panel.toneLut,
                     "postProcess(): the operator panel has no mapping curve or tone table");
  hdr.upperLeft();
  toneMapped.upperLeft();
  output.upperLeft();
  const PreviewState& state = PreviewState::instance();
  const double S = double(state.evHigh2) - double(state.evLow2);
  const double mappedMin = panel.tables.mappedMin;
  const double span = panel.tables.mappedMax - mappedMin;
  const float top = std::log(65504.0f) / std::log(2.0f);
  const CellLookup curve(*panel.tables.mappingCurveTable);
  const CellLookup lut(*panel.toneLut);
  const float cc = float(panel.colorContrast);
  const double saturation = panel.saturation;

  const BufferRect a = windowArea(hdr);
  const BufferRect t = windowArea(toneMapped);
  const BufferRect o = windowArea(output);
  const int w = std::min({a.width(), t.width(), o.width()});
  const int h = std::min({a.height(), t.height(), o.height()});
  // The two lookups first, over the whole row: a short loop whose divisions overlap.
  std::vector<double> mapped(std::size_t(std::max(w, 0)));
  for (int y = 0; y < h; ++y) {
    const FloatRgb* in = hdr.rowBegin(a.y0 + y) + a.x0;
    const float* m = toneMapped.rowBegin(t.y0 + y) + t.x0;
    Out* out = output.rowBegin(o.y0 + y) + o.x0;
    for (int x = 0; x < w; ++x) {
      // A flat measured window has no span to rescale by: take the middle of [-S, 0].
      const double u = span == 0.0 ? -0.5 * S : ((double(m[x]) - mappedMin) / span) * S - S;
      mapped[std::size_t(x)] = top + lut(curve(u));
    }
    for (int x = 0; x < w; ++x) {
      const double d = mapped[std::size_t(x)];
      const float r = float(in[x][0] + wb.red);
      const float g = in[x][1];
      const float b = float(in[x][2] + wb.blue);
      const float l = luminanceOf(in[x][0], g, in[x][2], wb.red, wb.blue, cc);
      store(out[x], float(saturation * double(r - l) + d), float(saturation * double(g - l) + d),
            float(saturation * double(b - l) + d));
    }
  }
}

}  // namespace

void postProcess(const MappingSettings& panel, const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<FloatRgb>& output) {
  postProcessLevel(panel, hdr, whiteBalance, toneMapped, output);
}

void postProcess(const MappingSettings& panel, const PyramidPreviewImage<FloatRgb>& hdr,
                 const WhiteBalance& whiteBalance, const PyramidPreviewImage<float>& toneMapped,
                 PyramidPreviewImage<HalfRgb>& output) {
  postProcessLevel(panel, hdr, whiteBalance, toneMapped, output);
}

}  // namespace orx
