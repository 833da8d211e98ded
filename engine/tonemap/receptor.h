// The Receptor operator: an adaptive logarithmic mapping. Each pixel's world luminance is
// compressed by a logarithm whose base moves between 2 and 10 with the pixel's luminance
// relative to the image maximum; "Compression" steers that move through a bias exponent,
// "Brightness" is an exponent on the linear luminance. Normalised by the log range of the
// navigator's merged image (PreviewState::logMean, logMax), so previews and the save agree.
#pragma once
#include "engine/RenderSettings.h"

namespace orx {

// The per-call constants of the mapping.
struct ReceptorParameters {
  double bias;  // ln(1 - 0.03 C) / ln(0.5)
  float p;      // brightness exponent, 0.5 .. 1
  double avg;   // 2^logMean
  double lmax;  // 2^logMax / avg
  double q;     // log10(lmax + 1)

  ReceptorParameters(double compression, double brightness, double logMean, double logMax);
  // Log2 out for log2 luminance v in.
  float map(float v) const;
};

// Maps the window of the luminance base level into the tone-mapped base level; other levels
// are not touched. Reads the log range from PreviewState.
template <class FloatLevel>
void mapReceptor(const MappingSettings& panel, std::vector<FloatLevel>& luminance,
                 std::vector<FloatLevel>& toneMapped);

}  // namespace orx
