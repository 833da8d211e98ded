// Time to align three 24-megapixel frames of a tripod bracket (loading excluded), as a ratio to
// loading the same three files, with one worker thread and with all. The frames are the test
// material's tripod series scaled up and moved by known amounts; they are made on the first
// run in the folder given as the argument (default: the current folder) and reused afterwards.
#include "base/parallel.h"
#include "bench/tripodFrames.h"
#include "image/loaders/imageHandlers.h"
#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "modules/refreshHistograms.h"
#include "modules/imageAlignment.h"

#include <FL/Fl.H>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using orxbench::tripodFrames;
constexpr int runs = 5;

std::string madeName(const std::string& folder, const orxbench::TripodFrame& f) {
  return folder + "/benchTripod_" + f.source;
}

void makeFrame(const std::string& fileName, const orxbench::TripodFrame& f) {
  if (std::filesystem::exists(fileName)) return;
  std::printf("making %s\n", fileName.c_str());
  orxbench::makeTripodFrame(fileName, f);
}

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<orx::Image> load(const std::string& folder) {
  std::vector<orx::Image> images;
  for (const orxbench::TripodFrame& f : tripodFrames) images.emplace_back(madeName(folder, f));
  return images;
}

}  // namespace

int main(int argc, char** argv) {
  Fl::lock();  // the loaders run as background tasks, which need the toolkit's thread support
  const std::string folder = argc > 1 ? argv[1] : ".";
  for (const orxbench::TripodFrame& f : tripodFrames) makeFrame(madeName(folder, f), f);
  OrxSharedImage::addHandler(orx::fileImageHandler);
  std::printf("best of %d runs each, on a shared machine\n", runs);
  for (int threads : {1, 0}) {
    orx::setWorkerThreadCount(threads);
    double loading = 1e30, aligning = 1e30;
    std::vector<orx::Image> images;
    for (int i = 0; i < runs; ++i) {
      images.clear();
      loading = std::min(loading, seconds([&] { images = load(folder); }));
    }
    orx::refreshHistograms(images);
    for (int i = 0; i < runs; ++i)
      aligning = std::min(aligning, seconds([&] { orx::alignTripodImages(images, 4.0); }));
    std::printf("%d threads: load 3 frames %.3f s; align %.3f s, ratio %.3f (target 0.3 on all "
                "threads)\n",
                orx::workerThreadCount(), loading, aligning, aligning / loading);
    for (std::size_t i = 0; i < images.size(); ++i)
      std::printf("  %s: shift %d, %d (made with %d, %d, expected %d, %d)\n",
                  tripodFrames[i].source, images[i].data->tripodShiftX,
                  images[i].data->tripodShiftY, tripodFrames[i].dx, tripodFrames[i].dy,
                  tripodFrames[i].foundX, tripodFrames[i].foundY);
  }
  return 0;
}
