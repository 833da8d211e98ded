#include "bracketFixture.h"

#include "image/codecs/ImageExportInfo.h"
#include "image/codecs/imageCodecs.h"

#include <vigra/codec.hxx>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace orxtest {

namespace {

template <class T>
void writeSamples(vigra::Encoder& encoder, int width, int height, int bands,
                  const std::vector<double>& samples) {
  const unsigned offset = encoder.getOffset();
  for (int y = 0; y < height; ++y) {
    for (int b = 0; b < bands; ++b) {
      T* s = static_cast<T*>(encoder.currentScanlineOfBand(unsigned(b)));
      for (int x = 0; x < width; ++x, s += offset)
        *s = T(samples[(std::size_t(y) * width + x) * bands + b]);
    }
    encoder.nextScanline();
  }
}

// The scene's log2 radiance at (x, y), from -13 to 0: 16 x 16 patches of random depth,
// each with a gentle slope and a fine ripple, so that every level is met in smooth areas
// and none is flat everywhere.
double sceneLogRadiance(int x, int y, int width) {
  const int patch = (y / 16) * ((width + 15) / 16) + x / 16;
  std::uint32_t h = std::uint32_t(patch) * 2654435761u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  const double depth = -12.6 * double(h % 10007) / 10006.0;
  const double slope = 0.02 * ((x % 16) - 7.5) + 0.01 * ((y % 16) - 7.5);
  const double ripple = 0.03 * std::sin(0.9 * x) * std::cos(0.7 * y);
  return std::min(0.0, std::max(-13.0, depth + slope + ripple));
}

}  // namespace

double srgbEncode(double v) {
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

double srgbDecode(double e) {
  return e <= 0.04045 ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
}

void writeImage(const std::string& path, int width, int height, int bands,
                const std::string& pixelType, const std::vector<double>& samples) {
  orx::ImageExportInfo info(path.c_str());
  if (path.size() > 4 && path.substr(path.size() - 4) == ".jpg")
    info.setCompression("JPEG QUALITY=95");
  std::unique_ptr<vigra::Encoder> encoder = orx::encoder(info);
  encoder->setWidth(unsigned(width));
  encoder->setHeight(unsigned(height));
  encoder->setNumBands(unsigned(bands));
  encoder->setPixelType(pixelType);
  encoder->finalizeSettings();
  if (pixelType == "UINT8") writeSamples<vigra::UInt8>(*encoder, width, height, bands, samples);
  else if (pixelType == "UINT16") writeSamples<vigra::UInt16>(*encoder, width, height, bands, samples);
  else if (pixelType == "FLOAT") writeSamples<float>(*encoder, width, height, bands, samples);
  else throw std::invalid_argument("writeImage: unsupported pixel type " + pixelType);
  encoder->close();
}

std::vector<std::string> writeBracket(const std::string& directory, const BracketSpec& spec) {
  const double full = spec.pixelType == "UINT8" ? 255.0 : 65535.0;
  std::vector<std::string> paths;
  for (int j = 0; j < spec.frames; ++j) {
    // The first frame shows the darkest patches at 2^-9 of full scale; the frames together
    // must bring the brightest (2^4 there) below full scale.
    const double shift = 4.0 - j * spec.step;
    std::vector<double> samples(std::size_t(spec.width) * spec.height * 3);
    for (int y = 0; y < spec.height; ++y)
      for (int x = 0; x < spec.width; ++x) {
        // The channels see the scene a little apart, as a camera's do.
        for (int c = 0; c < 3; ++c) {
          const double linear =
              std::exp2(sceneLogRadiance(x, y, spec.width) + shift - 0.3 * (c - 1));
          const double encoded = srgbEncode(std::min(1.0, linear));
          samples[(std::size_t(y) * spec.width + x) * 3 + c] = std::round(encoded * full);
        }
      }
    const std::string path = directory + "/frame" + std::to_string(j) + spec.extension;
    writeImage(path, spec.width, spec.height, 3, spec.pixelType, samples);
    paths.push_back(path);
  }
  return paths;
}

std::string makeTemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orxprofilerXXXXXX").string();
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a temporary directory");
  return pattern;
}

}  // namespace orxtest
