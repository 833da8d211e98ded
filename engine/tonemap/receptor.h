// The Receptor operator: an adaptive logarithmic mapping. Each pixel's world luminance is
// compressed by a logarithm whose base moves between 2 and 10 with the pixel's luminance
// relative to the image maximum; "Compression" steers that move through a bias exponent,
// "Brightness" is an exponent on the linear luminance. Normalised by the log range of the
// navigator's merged image (SceneState::logMean, logMax), so previews and the save agree.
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
  bool operator==(const ReceptorParameters& o) const {
    return bias == o.bias && p == o.p && avg == o.avg && lmax == o.lmax;
  }
};

// map() sampled every 1/128 over [-32, 32] and read back by cubic (Catmull-Rom)
// interpolation, within 1e-6 of it (relative beyond magnitude 1); values outside the span, and NaN, take map() itself.
// The mapping is smooth in v, and the table spares five transcendental calls per pixel.
class ReceptorTable {
 public:
  explicit ReceptorTable(const ReceptorParameters& parameters);
  const ReceptorParameters& parameters() const { return exact; }
  float operator()(float v) const {
    const double t = (double(v) - low) * steps;
    if (!(t >= 1.0 && t < double(cells.size()))) return exact.map(v);
    const int i = int(t);
    const double f = t - i;
    const Cubic& k = cells[std::size_t(i)];
    return float(k.a + f * (k.b + f * (k.e3 + f * k.e4)));
  }

  // operator() over a row.
  void mapRow(const float* in, float* out, int width) const;

  static constexpr double low = -32.0;
  static constexpr double steps = 128.0;  // samples per unit of v

  // The cubic between samples i and i + 1 of y[k] = map(low + (k - 1) / steps), in powers of
  // the fraction f: a + f (b + f (e3 + f e4)), with a = y[i + 1], b and c the slopes
  // (y[i + 2] - y[i]) / 2 and (y[i + 3] - y[i + 1]) / 2, d = y[i + 2] - a,
  // e3 = 3d - 2b - c and e4 = b + c - 2d. Kept per cell so that a pixel reads one of them.
  struct Cubic {
    double a, b, e3, e4;
  };

 private:
  ReceptorParameters exact;
  std::vector<Cubic> cells;  // cells[i] for v in [low + i / steps, low + (i + 1) / steps)
};

// The table of the panel's parameters and the scene's log range. Each thread keeps the
// last one it built, since the tiles of a pass share it.
const ReceptorTable& receptorTableFor(const MappingSettings& panel, const SceneState& scene);

// Maps the window of the luminance base level into the tone-mapped base level; other levels
// are not touched. Reads the log range from the scene.
template <class FloatLevel>
void mapReceptor(const MappingSettings& panel, const SceneState& scene,
                 std::vector<FloatLevel>& luminance,
                 std::vector<FloatLevel>& toneMapped);

}  // namespace orx
