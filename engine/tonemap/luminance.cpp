/*
 * Builds each luminance level from the HDR level of the same size, with AVX-512 and AVX2 row
 * kernels where the CPU has them and a scalar loop for what they leave, optionally sharing rows
 * across threads. It also measures a level window's maximum and mean channel value into the scene
 * state, and mapIdentity copies the luminance base window unchanged into the tone-mapped one.
 * Explicit instantiations provide the owning-level and view forms.
 */
#include "engine/tonemap/luminance.h"

#include "engine/render/levelAreas.h"
#include "base/parallel.h"
#include "base/pixelVectors.h"

#include <cfloat>
#include <cmath>

namespace orx {

namespace {

#ifdef ORX_PIXEL_VECTORS
// luminanceOf for the leading pixels of a row whose count is a multiple of eight; returns
// that count.
ORX_AVX2 int luminanceRowVector(const FloatRgb* in, const WhiteBalance& wb, float colorContrast,
                                float* out, int width) {
  using namespace pixelVectors;
  // Rounds the width down to a multiple of 8: width 21 gives 16, leaving 5 pixels to the caller.
  const int end = width & ~7;
  // Red and blue are combined with the broadcast white-balance terms through addInDouble before
  // luminance8; green passes straight in.
  const __m256d red = _mm256_set1_pd(wb.red);
  const __m256d blue = _mm256_set1_pd(wb.blue);
  for (int x = 0; x < end; x += 8) {
    __m256 r, g, b;
    loadFloatRgb(&in[x][0], r, g, b);
    _mm256_storeu_ps(out + x,
                     luminance8(addInDouble(r, red), g, addInDouble(b, blue), colorContrast));
  }
  return end;
}

// luminanceRowVector sixteen pixels at a time.
ORX_WIDE_FORMS_BEGIN
ORX_AVX512 int luminanceRowWide(const FloatRgb* in, const WhiteBalance& wb, float colorContrast,
                                float* out, int width) {
  using namespace pixelVectors;
  // Keeps whole groups of 16; the remainder goes to the 8-wide kernel and then the scalar loop.
  const int end = width & ~15;
  const __m512d red = _mm512_set1_pd(wb.red);
  const __m512d blue = _mm512_set1_pd(wb.blue);
  for (int x = 0; x < end; x += 16) {
    __m512 r, g, b;
    loadFloatRgb16(&in[x][0], r, g, b);
    _mm512_storeu_ps(out + x, luminance16(addInDouble16(r, red), g, addInDouble16(b, blue),
                                          colorContrast));
  }
  return end;
}
ORX_WIDE_FORMS_END
#endif

}  // namespace

void luminanceRows(const PyramidPreviewImage<FloatRgb>& hdr, const WhiteBalance& wb,
                   float colorContrast, PyramidPreviewImage<float>& out, const BufferRect& part) {
#ifdef ORX_PIXEL_VECTORS
  // CPU support is queried once per call, outside the row loop.
  const bool vectors = pixelVectorsUsable();
  const bool wide = widePixelVectorsUsable();
#endif
  for (int y = part.y0; y < part.y1; ++y) {
    const FloatRgb* in = hdr.rowBegin(y);
    float* o = out.rowBegin(y);
    int x = part.x0;
#ifdef ORX_PIXEL_VECTORS
    // Each kernel returns the pixels it handled, so x advances and the next stage starts where the
    // last stopped: 37 pixels give 32 wide, none 8-wide (5 & ~7 is 0) and 5 scalar.
    if (wide) x += luminanceRowWide(in + x, wb, colorContrast, o + x, part.x1 - x);
    if (vectors) x += luminanceRowVector(in + x, wb, colorContrast, o + x, part.x1 - x);
#endif
    for (; x < part.x1; ++x)
      o[x] = luminanceOf(in[x][0], in[x][1], in[x][2], wb.red, wb.blue, colorContrast);
  }
}

template <class Level, class FloatLevel>
void computeLuminancePyramid(std::vector<Level>& hdr, const WhiteBalance& whiteBalance,
                             float colorContrast, std::vector<FloatLevel>& luminance,
                             bool shareRows) {
  for (FloatLevel& level : luminance) {
    auto source = findLevelOfSize(hdr, level);
    vigra_precondition(source != hdr.end(),
                       "computeLuminancePyramid(): no HDR level of the luminance level's size");
    source->upperLeft();  // an empty level is the caller's broken precondition
    level.upperLeft();
    const BufferRect area = ownArea(level);
    // Without row sharing the whole own area goes to one call; with it forEachRow hands out
    // one-row rectangles, so each call writes rows no other call touches.
    if (!shareRows) {
      luminanceRows(*source, whiteBalance, colorContrast, level, area);
      continue;
    }
    forEachRow(area.height(), [&](int y) {
      luminanceRows(*source, whiteBalance, colorContrast, level,
                    BufferRect{area.x0, area.y0 + y, area.x1, area.y0 + y + 1});
    });
  }
}

void measureLogRange(SceneState& state, const PyramidPreviewImage<FloatRgb>& level) {
  const float ln2 = 0.6931472f;
  // lo and hi are log2 of the smallest normal and the largest finite float; lo only seeds the
  // maximum, and hi caps it.
  const float lo = std::log(FLT_MIN) / ln2;
  const float hi = std::log(FLT_MAX) / ln2;
  double logMax = lo;
  double logMean = 0.0;
  level.upperLeft();
  const BufferRect area = windowArea(level);
  for (int y = area.y0; y < area.y1; ++y) {
    const FloatRgb* row = level.rowBegin(y);
    for (int x = area.x0; x < area.x1; ++x)
      for (int c = 0; c < 3; ++c) {
        const double v = row[x][c];
        // A value at or above hi is kept out of the maximum but still counts in the mean.
        if (v > logMax && v < hi) logMax = v;
        logMean += v;
      }
  }
  const int n = area.width() * area.height();
  state.logMax = logMax;
  // The sum covers all three channels, so dividing by 3 and by the pixel count gives the mean per
  // channel sample.
  state.logMean = logMean / 3 / n;
}

template <class FloatLevel>
void mapIdentity(std::vector<FloatLevel>& luminance, std::vector<FloatLevel>& toneMapped) {
  // The base level of each pyramid is taken, the message naming the precondition that both have
  // one; forWindowRows then hands over matching row pointers and the window width, so each row is
  // copied whole.
  auto [from, to] =
      baseLevels(luminance, toneMapped, "mapIdentity(): both pyramids need a base level");
  forWindowRows(*from, *to,
                [](const float* in, float* out, int w) { copyPixels(in, std::size_t(w), out); });
}

// Owning levels and views share one definition; these lines emit both forms of each template.
template void computeLuminancePyramid(std::vector<PyramidPreviewImage<FloatRgb>>&,
                                      const WhiteBalance&, float,
                                      std::vector<PyramidPreviewImage<float>>&, bool);
template void computeLuminancePyramid(std::vector<PyramidPreviewImageView<FloatRgb>>&,
                                      const WhiteBalance&, float,
                                      std::vector<PyramidPreviewImageView<float>>&, bool);
template void mapIdentity(std::vector<PyramidPreviewImage<float>>&,
                          std::vector<PyramidPreviewImage<float>>&);
template void mapIdentity(std::vector<PyramidPreviewImageView<float>>&,
                          std::vector<PyramidPreviewImageView<float>>&);

}  // namespace orx
