// The simple stages around tone mapping: the luminance of the merged image, the log range
// that the Receptor normalises by, and the identity copy of the Identity and Simplex
// operators. Each exists for pyramids of own levels (save) and of views (previews).
#pragma once
#include "engine/RenderSettings.h"
#include "engine/render/levelAreas.h"

namespace orx {

// Log2 luminance of one white-balanced HDR pixel: colorContrast 10 gives the weighted channel
// mean, 0 the channel maximum, values between mix the two.
inline float luminanceOf(float r, float g, float b, double red, double blue, float colorContrast) {
  const float rr = float(r + red);
  const float bb = float(b + blue);
  float m = bb > g ? bb : g;
  m = rr > m ? rr : m;
  float a = g * 0.3334f + rr * 0.3333f;
  a = a + bb * 0.3333f;
  a = a * colorContrast;
  return float((a + (10.0 - colorContrast) * m) / 10.0);
}

// Every luminance level from the HDR level of the same level size, over the bordered area.
// Each luminance level needs an HDR level placed alike. With `shareRows` (outside any team)
// each level's rows are shared out among the workers; a row's luminance is its own pixels',
// so the bits are those of one thread.
template <class Level, class FloatLevel>
void computeLuminancePyramid(std::vector<Level>& hdr, const WhiteBalance& whiteBalance,
                             float colorContrast, std::vector<FloatLevel>& luminance,
                             bool shareRows = false);

// The luminance of the buffer positions `part` of `out` from those of `hdr`, a level placed
// alike. Both hold pixels.
void luminanceRows(const PyramidPreviewImage<FloatRgb>& hdr, const WhiteBalance& whiteBalance,
                   float colorContrast, PyramidPreviewImage<float>& out, const BufferRect& part);

// Largest (below 128) and mean channel value over the level's window, into
// SceneState::logMax and logMean.
void measureLogRange(SceneState& state, const PyramidPreviewImage<FloatRgb>& level);

// Copies the window of the luminance base level into the tone-mapped base level.
template <class FloatLevel>
void mapIdentity(std::vector<FloatLevel>& luminance, std::vector<FloatLevel>& toneMapped);

}  // namespace orx
