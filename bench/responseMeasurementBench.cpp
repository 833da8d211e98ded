// Time of the profiling program's whole run (reading six 24-megapixel JPEGs of a bracket,
// choosing and gathering the samples, fitting, writing the curve) as a ratio to decoding the
// same six files alone through the codec facade, each the best of several runs. The files
// are made on the first run in the folder given as the argument (default: the current
// folder) and reused afterwards.
#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/imageCodecs.h"
#include "profiler/profilerProgram.h"

#include <vigra/codec.hxx>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int width = 6000, height = 4000;  // 24 megapixels
constexpr int frames = 6;
constexpr int runs = 5;

// A scene 12 EV deep: patches of random depth with gentle slopes and a fine ripple.
double logRadiance(int x, int y) {
  const std::uint32_t patch = std::uint32_t((y / 64) * 1000 + x / 64);
  std::uint32_t h = patch * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return -12.0 * double(h % 10007) / 10006.0 + 0.004 * ((x % 64) - 32) +
         0.03 * std::sin(0.9 * x) * std::cos(0.7 * y);
}

double srgb(double v) {
  v = std::min(1.0, v);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

void makeFrame(const std::string& path, int j) {
  if (std::filesystem::exists(path)) return;
  std::printf("making %s\n", path.c_str());
  orx::ImageExportInfo info(path.c_str());
  info.setCompression("JPEG QUALITY=95");
  std::unique_ptr<vigra::Encoder> encoder = orx::encoder(info);
  encoder->setWidth(width);
  encoder->setHeight(height);
  encoder->setNumBands(3);
  encoder->setPixelType("UINT8");
  encoder->finalizeSettings();
  const unsigned offset = encoder->getOffset();
  for (int y = 0; y < height; ++y) {
    for (unsigned b = 0; b < 3; ++b) {
      auto* s = static_cast<vigra::UInt8*>(encoder->currentScanlineOfBand(b));
      for (int x = 0; x < width; ++x, s += offset)
        *s = vigra::UInt8(std::lround(255 * srgb(std::exp2(logRadiance(x, y) + 6 - 2.0 * j))));
    }
    encoder->nextScanline();
  }
  encoder->close();
}

// Every scan line decoded and touched once, so that no decoder can skip the work.
unsigned decodeAlone(const std::string& path) {
  std::unique_ptr<vigra::Decoder> decoder = orx::decoder(path);
  unsigned sum = 0;
  for (unsigned y = 0; y < decoder->getHeight(); ++y) {
    decoder->nextScanline();
    sum += *static_cast<const vigra::UInt8*>(decoder->currentScanlineOfBand(1));
  }
  decoder->close();
  return sum;
}

double seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}


}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  orx::ProfilerOptions options;
  options.format = "JPEG";
  options.step = 2;
  options.outFile = folder + "/bench.trc";
  for (int j = 0; j < frames; ++j) {
    options.images.push_back(folder + "/profile-bench-" + std::to_string(j) + ".jpg");
    makeFrame(options.images.back(), j);
  }
  // Floor and measurement in turns, so that a busy moment of the shared machine slows both.
  unsigned touched = 0;
  double floor = 1e30, measured = 1e30;
  for (int r = 0; r < runs; ++r) {
    floor = std::min(floor, seconds([&] {
                       for (const std::string& path : options.images) touched += decodeAlone(path);
                     }));
    int status = 0;
    measured = std::min(measured, seconds([&] {
                          std::ostringstream out, errors;
                          status = orx::runResponseMeasurement(options, out, errors);
                        }));
    if (status != 0) {
      std::printf("the measurement failed\n");
      return 1;
    }
  }
  std::printf("decoding six 24-megapixel JPEGs alone: %.3f s (%u)\n", floor, touched % 10);
  std::printf("measuring the response from them:      %.3f s  (%.2fx)\n", measured,
              measured / floor);
  return 0;
}
