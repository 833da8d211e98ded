// Times orx::renderImage on three 6000 x 4000 RGB half images through Average, luminance,
// Receptor and post-processing into an RGB half output, and prints it as a ratio to the
// memory-bandwidth floor: one streaming pass that reads the three images' base windows and
// writes the output's, with the same number of threads. Each figure is the best of several
// runs taken in turns, so that both see the same state of a shared machine. The Creative
// merge, over pyramids from the reference size, is then timed as a ratio to the Average pass
// at 2 threads and at all of them.
#include "base/parallel.h"
#include "bench/saveSources.h"
#include "engine/render/renderPasses.h"

#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using orx::HalfRgb;
using orx::bench::HalfPyramid;
using orx::bench::seconds;
using orx::bench::sourceImage;

void streamingPass(const std::vector<HalfPyramid>& in, orx::PyramidPreviewImage<HalfRgb>& out,
                   vigra::Diff2D size, int threads) {
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int y = 0; y < size.y; ++y) {
    // The samples as raw 16-bit words: the pass moves bytes and computes nothing.
    const auto* a = reinterpret_cast<const std::uint16_t*>(&*in[0].back().locate(0, y));
    const auto* b = reinterpret_cast<const std::uint16_t*>(&*in[1].back().locate(0, y));
    const auto* c = reinterpret_cast<const std::uint16_t*>(&*in[2].back().locate(0, y));
    auto* o = reinterpret_cast<std::uint16_t*>(&*out.locate(0, y));
    for (int x = 0; x < 3 * size.x; ++x) o[x] = std::uint16_t(a[x] ^ b[x] ^ c[x]);
  }
}

}  // namespace

int main() {
  const vigra::Diff2D size(6000, 4000);
  std::vector<HalfPyramid> sources;
  for (int k = 0; k < 3; ++k) sources.push_back(sourceImage(size, 2 * k));
  const orx::RenderSettings s = orx::bench::saveSettings(sources);

  std::vector<orx::PyramidPreviewImage<HalfRgb>> output(1);
  orx::configurePreviewPyramid(output, size, size, vigra::Diff2D(0, 0), size, false);
  const orx::PreviewGeometry geometry{size, size, vigra::Diff2D(0, 0), vigra::Diff2D(300, 300)};

  std::printf("save pass, 3 x %d x %d RGB half -> Average -> Receptor -> RGB half\n", size.x,
              size.y);
  for (int threads : {1, omp_get_num_procs()}) {
    orx::setWorkerThreadCount(threads);
    const int repetitions = threads == 1 ? 7 : 21;
    double floor = 1e30, pass = 1e30;
    for (int i = 0; i < repetitions; ++i) {
      floor = std::min(floor, seconds([&] { streamingPass(sources, output[0], size, threads); }));
      std::string error;
      pass = std::min(pass, seconds([&] { orx::renderImage(s, output, geometry, error); }));
    }
    std::printf("threads %2d: floor %8.2f ms, save pass %8.2f ms, ratio %.2f (best of %d)\n",
                threads, floor * 1e3, pass * 1e3, pass / floor, repetitions);
  }

  orx::RenderSettings creative = s;
  creative.blendMode = orx::blendCreativeMode;
  creative.hdrPyramidMode = orx::pyramidFromReference;
  creative.imagePyramidMode = orx::pyramidFromReference;
  creative.creative.rows = s.average.rows;
  auto flat = std::make_shared<orx::CellTable>(385, 0.0, 3.0);
  std::fill(flat->cells.begin(), flat->cells.end(), 1.0);
  auto intensity = std::make_shared<orx::CellTable>(2305, -6.0, 12.0);
  std::fill(intensity->cells.begin(), intensity->cells.end(), 1.0);
  creative.creative.intensityWeights = intensity;
  creative.creative.saturationWeights = flat;
  creative.creative.contrastWeights = flat;
  std::printf("Creative save pass against the Average save pass\n");
  for (int threads : {2, omp_get_num_procs()}) {
    orx::setWorkerThreadCount(threads);
    double average = 1e30, merged = 1e30;
    for (int i = 0; i < 3; ++i) {
      std::string error;
      average = std::min(average, seconds([&] { orx::renderImage(s, output, geometry, error); }));
      merged =
          std::min(merged, seconds([&] { orx::renderImage(creative, output, geometry, error); }));
    }
    std::printf("threads %2d: Average %8.2f ms, Creative %8.2f ms, ratio %.2f (best of 3)\n",
                threads, average * 1e3, merged * 1e3, merged / average);
  }
  return 0;
}
