// Times orx::renderImage on three 6000 x 4000 RGB half images through Average, luminance,
// Receptor and post-processing into an RGB half output, and prints it as a ratio to the
// memory-bandwidth floor: one streaming pass that reads the three images' base windows and
// writes the output's, with the same number of threads. Each figure is the best of several
// runs taken in turns, so that both see the same state of a shared machine. The Creative
// merge, over pyramids from the reference size, is then timed as a ratio to the Average pass
// at 2 threads and at all of them.
//
// Given an Exif orientation (savePassBench 6), it times instead the write phase of the save
// road (colour transform, TIFF 16 encoding, renaming) of that picture turned by that
// orientation, against the same picture written upright in the same run: the first write of
// each (cold) and the best of several taken in turns (warm).
#include "base/parallel.h"
#include "base/paths.h"
#include "bench/saveSources.h"
#include "engine/render/renderPasses.h"
#include "image/colour/ColourState.h"
#include "image/colour/iccProfiles.h"
#include "image/export/saveJob.h"

#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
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

using Clock = std::chrono::steady_clock;

// Saves `picture` (the rendered full-size level) as an uncompressed TIFF 16 in sRGB at `path`
// through the save road, turned by Exif orientation `orientation`, and returns the seconds
// from the end of the renderer, which only copies the picture in, to the file's renaming.
double writePhase(const orx::PyramidPreviewImage<HalfRgb>& picture, vigra::Diff2D size,
                  int orientation, const orx::ColourState& colour, const std::string& path) {
  orx::SaveSettings save;
  save.path = path;
  std::string error;
  if (!orx::createTemporaryFile(save.path, save.temporaryPath, error))
    throw std::runtime_error("cannot save beside " + path + ": " + error);
  save.format = "TIFF 16";
  save.compression = "NONE";
  save.outputColourSpace = 1;
  save.outputProfileBytes = orx::listedProfileBytes(1);
  save.width = size.x;
  save.height = size.y;
  save.orientation = orientation;
  Clock::time_point rendered;
  const orx::SaveRenderer renderer = [&](std::vector<orx::SaveLevel>& level,
                                         const orx::PreviewGeometry&, std::string&) {
    for (int y = 0; y < size.y; ++y)
      std::copy_n(&*picture.locate(0, y), size.x, &*level[0].locate(0, y));
    rendered = Clock::now();
    return true;
  };
  const orx::SaveOutcome outcome =
      orx::renderAndWriteImage(save, colour.inputProfile(), renderer, error);
  const auto end = Clock::now();
  if (outcome != orx::SaveOutcome::written) {
    std::filesystem::remove(save.temporaryPath);
    throw std::runtime_error("the save failed: " + error);
  }
  return std::chrono::duration<double>(end - rendered).count();
}

// The write phase of `picture` turned by `orientation` against the upright one.
int compareTurnedWrite(const orx::PyramidPreviewImage<HalfRgb>& picture, vigra::Diff2D size,
                       int orientation) {
  orx::ColourState colour;
  orx::ColourSettings settings;
  settings.useSystemDisplayProfile = false;
  colour.apply(settings);
  const std::string folder = orx::makeTemporaryFolder("orxbench");
  if (folder.empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  const std::string upright = folder + "/upright.tif", turned = folder + "/turned.tif";
  std::printf("write phase, %d x %d RGB half -> sRGB TIFF 16, orientation %d against 1, "
              "%d threads\n",
              size.x, size.y, orientation, orx::workerThreadCount());
  const int repetitions = 9;
  double coldUpright = 0, coldTurned = 0, warmUpright = 1e30, warmTurned = 1e30;
  try {
    for (int i = 0; i < repetitions; ++i) {
      const double a = writePhase(picture, size, 1, colour, upright);
      const double b = writePhase(picture, size, orientation, colour, turned);
      if (i == 0) {
        coldUpright = a;
        coldTurned = b;
      }
      warmUpright = std::min(warmUpright, a);
      warmTurned = std::min(warmTurned, b);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    std::filesystem::remove_all(folder);
    return 1;
  }
  std::filesystem::remove_all(folder);
  std::printf("cold (first of each): upright %8.2f ms, turned %8.2f ms, ratio %.2f\n",
              coldUpright * 1e3, coldTurned * 1e3, coldTurned / coldUpright);
  std::printf("warm (best of %d):     upright %8.2f ms, turned %8.2f ms, ratio %.2f\n",
              repetitions, warmUpright * 1e3, warmTurned * 1e3, warmTurned / warmUpright);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const vigra::Diff2D size(6000, 4000);
  std::vector<HalfPyramid> sources;
  for (int k = 0; k < 3; ++k) sources.push_back(sourceImage(size, 2 * k));
  const orx::RenderSettings s = orx::bench::saveSettings(sources);

  std::vector<orx::PyramidPreviewImage<HalfRgb>> output(1);
  orx::configurePreviewPyramid(output, size, size, vigra::Diff2D(0, 0), size, false);
  const orx::PreviewGeometry geometry{size, size, vigra::Diff2D(0, 0), vigra::Diff2D(300, 300)};

  if (argc > 1) {
    const int orientation = std::atoi(argv[1]);
    if (orientation < 1 || orientation > 8) {
      std::fprintf(stderr, "usage: %s [Exif orientation 1 to 8]\n", argv[0]);
      return 2;
    }
    std::string error;
    if (!orx::renderImage(s, output, geometry, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    return compareTurnedWrite(output[0], size, orientation);
  }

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
