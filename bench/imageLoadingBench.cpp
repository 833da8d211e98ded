// Time to open a 24-megapixel 16-bit TIFF and a 24-megapixel JPEG as shared images (samples
// read, log-encoded, range-limited, full pyramid reduced) and to fill their three EV histograms,
// as a ratio to decoding the same file alone with vigra. The two files are made on the first run
// in the folder given as the argument (default: the current folder) and reused afterwards.
#include "image/model/Image.h"
#include "image/model/ImageData.h"
#include "image/model/OrxSharedImage.h"
#include "image/loaders/imageHandlers.h"
#include "base/paths.h"
#include "base/parallel.h"

#include <FL/Fl.H>
#include <omp.h>
#include <vigra/impex.hxx>
#include <vigra/stdimage.hxx>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;  // 24 megapixels
constexpr int runs = 7;

// A photograph-like test image: smooth gradients with fine texture, so that the JPEG is neither
// trivial nor pure noise. Sample values on 0..1.
double sampleAt(int x, int y, int c) {
  const double gx = double(x) / width, gy = double(y) / height;
  const double texture = 0.08 * std::sin(x * 0.37 + c) * std::cos(y * 0.23 - c);
  return std::clamp(0.15 + 0.6 * gx * (1 - gy) + 0.2 * c * gy + texture, 0.0, 1.0);
}

template <class Pixel>
void makeFile(const std::string& fileName, double scale, const char* compression) {
  if (std::filesystem::exists(fileName)) return;
  std::printf("making %s\n", fileName.c_str());
  vigra::BasicImage<Pixel> image(width, height);
#pragma omp parallel for
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) image(x, y)[c] = sampleAt(x, y, c) * scale + 0.5;
  vigra::exportImage(vigra::srcImageRange(image),
                     vigra::ImageExportInfo(fileName.c_str()).setCompression(compression));
}

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <class Pixel>
void decodeWithVigra(const std::string& fileName) {
  vigra::ImageImportInfo info(fileName.c_str());
  vigra::BasicImage<Pixel> image(info.width(), info.height());
  vigra::importImage(info, vigra::destImage(image));
}

// The three EV histograms filled from the base level, one set per thread added in thread order.
void fillHistograms(ImageData& data) {
  const orx::RgbHalfRows rows = data.baseWindow();
  using Histograms = std::vector<Orx_Histogram>;
  const std::vector<Histograms> partial = orx::rowsInParallel(
      rows.height, Histograms(3, Orx_Histogram::evHistogram()), [&](int y, Histograms& mine) {
        const half* p = rows.row(y);
        for (int x = 0; x < rows.width; ++x, p += 3)
          for (int c = 0; c < 3; ++c) mine[std::size_t(c)].AddBinContent(mine[std::size_t(c)].FindBin(float(p[c])));
      });
  for (int c = 0; c < 3; ++c) {
    data.histograms[c].Reset();
    for (const std::vector<Orx_Histogram>& h : partial) data.histograms[c].Add(h[std::size_t(c)]);
  }
}

template <class Pixel>
void measure(const char* what, const std::string& fileName) {
  // The three are taken in turn and the fastest of each kept, so that a busy machine slows
  // them alike.
  double floor = 1e30, open = 1e30, withHistograms = 1e30;
  for (int i = 0; i < runs; ++i) {
    floor = std::min(floor, seconds([&] { decodeWithVigra<Pixel>(fileName); }));
    open = std::min(open, seconds([&] { orx::Image image(fileName); }));
    withHistograms = std::min(withHistograms, seconds([&] {
                                orx::Image image(fileName);
                                fillHistograms(*image.data);
                              }));
  }
  std::printf("%s: vigra decode %.3f s; open %.3f s, ratio %.2f; open and fill histograms %.3f s, "
              "ratio %.2f (target 1.5)\n",
              what, floor, open, open / floor, withHistograms, withHistograms / floor);
}

}  // namespace

int main(int argc, char** argv) {
  Fl::lock();  // the loaders run as background tasks, which need the toolkit's thread support
  const std::string folder = argc > 1 ? argv[1] : ".";
  const std::string tiff = folder + "/bench24mp16.tif", jpeg = folder + "/bench24mp.jpg";
  makeFile<vigra::RGBValue<vigra::UInt16>>(tiff, 65535.0, "NONE");
  makeFile<vigra::RGBValue<vigra::UInt8>>(jpeg, 255.0, "JPEG QUALITY=90");
  OrxSharedImage::addHandler(orx::fileImageHandler);
  std::printf("%d worker threads\n", orx::workerThreadCount());
  measure<vigra::RGBValue<vigra::UInt16>>("16-bit TIFF", tiff);
  measure<vigra::RGBValue<vigra::UInt8>>("JPEG", jpeg);
  return 0;
}
