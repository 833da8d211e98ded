#include "engine/tonemap/receptor.h"

#include "engine/render/levelAreas.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace orx {

ReceptorParameters::ReceptorParameters(double compression, double brightness, double logMean,
                                       double logMax)
    : bias(std::log(1.0 - 0.03 * compression) / std::log(0.5)),
      p(float(brightness * 0.05 + 0.5)),
      avg(std::pow(2.0, logMean)),
      lmax(std::pow(2.0, logMax) / avg),
      q(std::log10(lmax + 1.0)) {}

float ReceptorParameters::map(float v) const {
  const float t = std::pow(std::exp2(v), p);
  const float lw = float(t / avg);
  const double n = std::log(lw + 1.0);
  const double d = std::log(std::pow(lw / lmax, bias) * 8.0 + 2.0);
  const double r = n / d / q;
  return std::log(float(r)) / 0.6931472f;
}

ReceptorTable::ReceptorTable(const ReceptorParameters& parameters) : exact(parameters) {
  const int count = int((-2.0 * low) * steps) + 4;
  values.resize(std::size_t(count));
  for (int k = 0; k < count; ++k) values[std::size_t(k)] = exact.map(float(low + (k - 1) / steps));
}

namespace {

// Tiles of one pass share their parameters: each thread builds the table once.
const ReceptorTable& tableFor(const ReceptorParameters& parameters) {
  thread_local std::unique_ptr<ReceptorTable> table;
  if (!table || !(table->parameters() == parameters))
    table = std::make_unique<ReceptorTable>(parameters);
  return *table;
}

}  // namespace

template <class FloatLevel>
void mapReceptor(const MappingSettings& panel, std::vector<FloatLevel>& luminance,
                 std::vector<FloatLevel>& toneMapped) {
  auto [from, to] =
      baseLevels(luminance, toneMapped, "mapReceptor(): both pyramids need a base level");
  const PreviewState& state = PreviewState::instance();
  const ReceptorTable& map =
      tableFor(ReceptorParameters(panel.compression, panel.brightness, state.logMean, state.logMax));
  forWindowRows(*from, *to, [&](const float* in, float* out, int w) {
    for (int x = 0; x < w; ++x) out[x] = map(in[x]);
  });
}

template void mapReceptor(const MappingSettings&, std::vector<PyramidPreviewImage<float>>&,
                          std::vector<PyramidPreviewImage<float>>&);
template void mapReceptor(const MappingSettings&, std::vector<PyramidPreviewImageView<float>>&,
                          std::vector<PyramidPreviewImageView<float>>&);

}  // namespace orx
