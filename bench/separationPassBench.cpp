// Times orx::renderImage through Separation blending on the save pass's three 6000 x 4000
// RGB half images, Receptor and post-processing, and prints it as a ratio to the same pass
// through Average blending, timed in turns in the same run, at 2 and all threads: the best of
// seven rounds (warm) and the first round (cold), with the load average. With an anchor the
// HDR and image pyramids reach from the full size down, as the anchor needs.
#include "base/parallel.h"
#include "bench/saveSources.h"
#include "engine/render/renderPasses.h"
#include "pyramid/pyramidReduction.h"

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using orx::bench::HalfPyramid;
using orx::bench::seconds;

// Separation rows beside the save pass's Average rows, with limits 3 EV apart on the darkest
// image's scale; every matching table shifts by 0.25 EV.
orx::RenderSettings settings(const std::vector<HalfPyramid>& sources) {
  orx::RenderSettings s = orx::bench::saveSettings(sources);
  auto matching = std::make_shared<orx::CellTable>(4095, -double(orx::evLimit), double(orx::evLimit));
  std::fill(matching->cells.begin(), matching->cells.end(), 0.25);
  for (const orx::ExposeRow& row : s.average.rows) {
    orx::SeparationRow separation;
    separation.image = row.image;
    separation.relativeEv = row.relativeEv;
    for (int c = 0; c < 3; ++c) {
      separation.limits[c] = -1.0 + 3.0 * row.image;
      separation.matching[c] = matching;
    }
    s.separation.rows.push_back(separation);
  }
  s.separation.maxResponse = 7.0f;
  return s;
}

}  // namespace

int main() {
  const vigra::Diff2D size(6000, 4000);
  std::vector<HalfPyramid> sources;
  for (int k = 0; k < 3; ++k) {
    sources.push_back(orx::bench::sourceImage(size, 2 * k));
    orx::reducePyramid(sources.back(), false);
  }
  const orx::RenderSettings average = settings(sources);
  orx::RenderSettings automatic = average;
  automatic.blendMode = orx::blendSeparationMode;
  orx::RenderSettings exif = automatic;
  exif.separation.autoExposure = false;
  orx::RenderSettings anchored = exif;
  anchored.separation.rows[1].anchor = true;
  anchored.hdrPyramidMode = anchored.imagePyramidMode = orx::pyramidFromFullSize;
  const struct {
    const char* name;
    const orx::RenderSettings* s;
  } passes[] = {{"Separation, Auto", &automatic},
                {"Separation, Exif", &exif},
                {"Separation, Exif, anchor", &anchored}};

  std::vector<orx::PyramidPreviewImage<orx::HalfRgb>> output(1);
  orx::configurePreviewPyramid(output, size, size, vigra::Diff2D(0, 0), size, false);
  const orx::PreviewGeometry geometry{size, size, vigra::Diff2D(0, 0), vigra::Diff2D(300, 300)};
  const auto render = [&](const orx::RenderSettings& s) {
    return seconds([&] {
      std::string error;
      if (!orx::renderImage(s, output, geometry, error)) std::printf("%s\n", error.c_str());
    });
  };

  std::printf("save pass, 3 x %d x %d RGB half -> blending -> Receptor -> RGB half\n", size.x,
              size.y);
  for (int threads : {2, omp_get_num_procs()}) {
    orx::setWorkerThreadCount(threads);
    const int repetitions = 7;
    double load[1] = {-1.0};
    ::getloadavg(load, 1);
    double cold[4] = {0.0, 0.0, 0.0, 0.0};
    double floor = 1e30;
    double best[3] = {1e30, 1e30, 1e30};
    for (int i = 0; i < repetitions; ++i) {
      const double a = render(average);
      floor = std::min(floor, a);
      if (i == 0) cold[0] = a;
      for (int p = 0; p < 3; ++p) {
        const double t = render(*passes[p].s);
        best[p] = std::min(best[p], t);
        if (i == 0) cold[p + 1] = t;
      }
    }
    std::printf("threads %2d (load average %.2f): Average %8.2f ms (cold %8.2f ms)\n", threads,
                load[0], floor * 1e3, cold[0] * 1e3);
    for (int p = 0; p < 3; ++p)
      std::printf("            %-26s %8.2f ms, ratio %.2f (best of %d); cold %8.2f ms, ratio "
                  "%.2f\n",
                  passes[p].name, best[p] * 1e3, best[p] / floor, repetitions, cold[p + 1] * 1e3,
                  cold[p + 1] / cold[0]);
  }
  return 0;
}
