// Times orx::renderImage on three 6000 x 4000 RGB half images through Average, luminance,
// Receptor and post-processing into an RGB half output, and prints it as a ratio to the
// memory-bandwidth floor: one streaming pass that reads the three images' base windows and
// writes the output's, with the same number of threads. Each figure is the best of several
// runs taken in turns, so that both see the same state of a shared machine. The Creative
// merge, over pyramids from the reference size, is then timed as a ratio to the Average pass
// at 2 threads and at all of them.
//
// Given an Exif orientation (savePassBench 6), it times instead the write phase of the save
// road (colour transform, TIFF 16 encoding, renaming) of the rendered picture turned by that
// orientation, against the same picture written upright in the same run: the first write in
// a fresh process (cold) and writes in turns in one process (warm). The files go to the
// temporary folder ($TMPDIR; a memory file system keeps the disk's write-back out of them).
#include "base/parallel.h"
#include "base/paths.h"
#include "bench/benchMachine.h"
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

// A colour state as the program's default parameter set makes it, without the display's.
std::unique_ptr<orx::ColourState> defaultColour() {
  auto colour = std::make_unique<orx::ColourState>();
  orx::ColourSettings settings;
  settings.useSystemDisplayProfile = false;
  colour->apply(settings);
  return colour;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The first write of `picture` turned by `orientation` in this process, in seconds.
double coldWrite(const orx::PyramidPreviewImage<HalfRgb>& picture, vigra::Diff2D size,
                 int orientation) {
  const std::unique_ptr<orx::ColourState> colour = defaultColour();
  const std::string folder = orx::makeTemporaryFolder("orxbench");
  if (folder.empty()) throw std::runtime_error("no temporary folder");
  double t = 0;
  try {
    t = writePhase(picture, size, orientation, *colour, folder + "/cold.tif");
  } catch (...) {
    std::filesystem::remove_all(folder);
    throw;
  }
  std::filesystem::remove_all(folder);
  return t;
}

// The write phase of `picture` turned by `orientation` against the upright one: cold, the
// first write in a fresh copy of this program (`program`), the two kinds in turns; warm, in
// this process, each pair's order swapped from one pair to the next.
void compareTurnedWrite(const orx::PyramidPreviewImage<HalfRgb>& picture, vigra::Diff2D size,
                        int orientation, const std::string& program) {
  std::printf("write phase, %d x %d RGB half -> sRGB TIFF 16 in %s, orientation %d against 1, "
              "%d threads, load %s\n",
              size.x, size.y, orx::temporaryDirectory().c_str(), orientation,
              orx::workerThreadCount(), orxbench::loadAverage().c_str());
  const int coldPairs = 5, warmPairs = 9;
  std::vector<double> cold[2], warm[2];
  for (int i = 0; i < coldPairs; ++i)
    for (int k : {i % 2, 1 - i % 2})
      cold[k].push_back(std::stod(orxbench::outputOf(
          {program, "--cold", std::to_string(k == 0 ? 1 : orientation)})));
  const std::unique_ptr<orx::ColourState> colour = defaultColour();
  const std::string folder = orx::makeTemporaryFolder("orxbench");
  if (folder.empty()) throw std::runtime_error("no temporary folder");
  try {
    for (int i = 0; i < warmPairs; ++i)
      for (int k : {i % 2, 1 - i % 2})
        warm[k].push_back(writePhase(picture, size, k == 0 ? 1 : orientation, *colour,
                                     folder + (k == 0 ? "/upright.tif" : "/turned.tif")));
  } catch (...) {
    std::filesystem::remove_all(folder);
    throw;
  }
  std::filesystem::remove_all(folder);
  const auto report = [](const char* name, const std::vector<double>* t) {
    const double upright = median(t[0]), turned = median(t[1]);
    const double bestUpright = *std::min_element(t[0].begin(), t[0].end());
    const double bestTurned = *std::min_element(t[1].begin(), t[1].end());
    std::printf("%s, median of %zu: upright %7.1f ms, turned %7.1f ms, ratio %.2f; "
                "best: %7.1f ms, %7.1f ms, ratio %.2f\n",
                name, t[0].size(), upright * 1e3, turned * 1e3, turned / upright,
                bestUpright * 1e3, bestTurned * 1e3, bestTurned / bestUpright);
  };
  report("cold", cold);
  report("warm", warm);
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
    const bool cold = std::string(argv[1]) == "--cold";
    const int orientation = argc > 1 + int(cold) ? std::atoi(argv[1 + int(cold)]) : 0;
    if (orientation < 1 || orientation > 8) {
      std::fprintf(stderr, "usage: %s [Exif orientation 1 to 8]\n", argv[0]);
      return 2;
    }
    try {
      std::string error;
      if (!orx::renderImage(s, output, geometry, error)) throw std::runtime_error(error);
      if (cold)
        std::printf("%.6f\n", coldWrite(output[0], size, orientation));
      else
        compareTurnedWrite(output[0], size, orientation, argv[0]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    return 0;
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
