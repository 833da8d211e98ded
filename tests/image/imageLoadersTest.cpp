#include "image/loaders/imageHandlers.h"
#include "tests/scopedGlobals.h"

#include "image/codecs/ImageImportInfo.h"
#include "image/codecs/codecErrors.h"
#include "image/codecs/imageReaders.h"
#include "image/model/ImageData.h"
#include "image/model/OrxException.h"
#include "toolkit/ProgressScope.h"
#include "image/raw/RawSettings.h"
#include "image/loaders/ResponseTablePointers.h"
#include "image/colour/ResponseTables.h"
#include "toolkit/backgroundTask.h"
#include "tests/image/imageTestFixture.h"
#include "tests/image/exrFixture.h"
#include "tests/image/loaderFixture.h"
#include "base/paths.h"
#include "base/memoryBudget.h"
#include "base/parallel.h"
#include "pyramid/previewPyramid.h"
#include "pyramid/pyramidReduction.h"
#include "tests/image/rawFixture.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>
#include <ImfRgbaFile.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Counts the progress runs the loaders report, whichever thread reports them.
std::atomic<int> progressStarts{0}, progressSteps{0}, progressFinishes{0};
class CountingReport : public orx::ProgressReport {
 public:
  void start(int) override { ++progressStarts; }
  void step() override { ++progressSteps; }
  void finish() override { ++progressFinishes; }
};

using orxtest::basePixel;
using orxtest::openFailure;
using orxtest::openWith;
using orxtest::ScratchFolder;
using orxtest::testData;
using orxtest::writeImage;

class Loaders : public ::testing::Test {
 protected:
  void SetUp() override {
    orxtest::initLoading();
    progressStarts = progressSteps = progressFinishes = 0;
    previousReport = orx::setProgressReport(&counting);
  }
  void TearDown() override {
    orx::setProgressReport(previousReport);
    orx::setMemoryBudget(0);
    signal_response_tables.clear();
    signal_raw_settings.clear();
    OrxSharedImage::clearHandlers();
    orx::setWorkerThreadCount(0);
    EXPECT_EQ(OrxSharedImage::registryCount(), 0);
  }
  ScratchFolder scratch;
  CountingReport counting;
  orx::ProgressReport* previousReport = nullptr;
};

// The green histogram filled from the base window, as the panels fill it.
Orx_Histogram greenHistogram(const orx::Image& image) {
  Orx_Histogram h = Orx_Histogram::evHistogram();
  const orx::RgbHalfRows rows = image.data->baseWindow();
  for (int y = 0; y < rows.height; ++y)
    for (int x = 0; x < rows.width; ++x) h.AddBinContent(h.FindBin(float(rows.row(y)[3 * x + 1])));
  return h;
}

// Writes an RGB half OpenEXR file of the given data window with OpenEXR itself.
void writeExr(const std::string& fileName, const Imath::Box2i& dataWindow,
              const std::vector<half>& rgb) {
  Imf::Header header(dataWindow, dataWindow);
  for (const char* c : {"R", "G", "B"}) header.channels().insert(c, Imf::Channel(Imf::HALF));
  Imf::OutputFile file(fileName.c_str(), header);
  const int w = dataWindow.max.x - dataWindow.min.x + 1;
  const int h = dataWindow.max.y - dataWindow.min.y + 1;
  Imf::FrameBuffer frame;
  char* origin = reinterpret_cast<char*>(const_cast<half*>(rgb.data())) -
                 (std::ptrdiff_t(dataWindow.min.y) * w + dataWindow.min.x) * 6;
  for (int c = 0; c < 3; ++c)
    frame.insert(c == 0 ? "R" : c == 1 ? "G" : "B",
                 Imf::Slice(Imf::HALF, origin + 2 * c, 6, std::size_t(w) * 6));
  file.setFrameBuffer(frame);
  file.writePixels(h);
}

}  // namespace

// 8-bit 255 -> 65280, log2 15.99435 stored as the half 15.9921875; 0 -> 1.0, log2 0.
// 16-bit 65535 -> the half 65504, log2 15.9993 stored as 16.0; INT16 -1 reads as 65535.
// FLOAT 1e6: the pixel holds 65504 (log2 16.0), the statistics 1e6 (log2 19.93).
TEST_F(Loaders, SamplesOfEveryIntegerAndFloatTypeGiveTheirLog2Values) {
  const struct {
    const char* type;
    double sample;
    float pixel;
    float maximum;
  } cases[] = {{"UINT8", 255, 15.9921875f, 15.99435f}, {"UINT8", 0, 0.0f, 0.0f},
               {"UINT16", 65535, 16.0f, 15.99998f},   {"INT16", -1, 16.0f, 15.99998f},
               {"UINT32", 131071u << 0, 0.0f, 0.0f},  {"FLOAT", 1.0e6, 16.0f, 19.93157f},
               {"FLOAT", 0.25, -2.0f, -2.0f},         {"DOUBLE", 0.5, -1.0f, -1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.sample));
    const std::string file = scratch.file("sample.tif");
    writeImage(file, 2, 1, 3, c.type, std::vector<double>(6, c.sample));
    orx::Image image = openWith(orx::fileImageHandler, file);
    for (int x = 0; x < 2; ++x)
      for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(basePixel(image, x, 0, ch), c.pixel);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(image.data->maximum[ch], c.maximum, 1e-4);
  }
}

// A table maps sample s (16-bit scale) to table[s]: UINT32 131071 uses entry 131071 >> 16 = 1,
// an 8-bit 1 uses entry 256. A table of zeros reads 1.0 (log2 0); a channel without a table
// reads the sample itself: 131071 >> 16 = 1 (log2 0), 8-bit 1 x 256 (log2 8). The range limit
// then lifts every channel to 8 EV below its pixel's brightest: (0, 12, 0) -> (4, 12, 4) and
// (0, 10, 8) -> (2, 10, 8).
TEST_F(Loaders, ResponseTablesOfTheSlotMapTheIntegerSamples) {
  std::vector<float> zeros(65536, 0.0f), green(65536, 0.0f);
  green[1] = 4096.0f;  // log2 12
  green[256] = 1024.0f;  // log2 10
  signal_response_tables.connect([&](ResponseTablePointers& t) {
    t.red = zeros.data();
    t.green = green.data();
  });
  const struct {
    const char* type;
    double sample;
    float red, green, blue;
  } cases[] = {{"UINT32", 131071, 4, 12, 4}, {"UINT8", 1, 2, 10, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string file = scratch.file("tables.tif");
    writeImage(file, 1, 1, 3, c.type, {c.sample, c.sample, c.sample});
    orx::Image image = openWith(orx::fileImageHandler, file);
    EXPECT_EQ(basePixel(image, 0, 0, 0), c.red);
    EXPECT_EQ(basePixel(image, 0, 0, 1), c.green);
    EXPECT_EQ(basePixel(image, 0, 0, 2), c.blue);
  }
}

// Pixel (255, 0, 0): log2 (15.99, 0, 0). The codec-file load raises G and B to 15.99 - 8 with
// the range limit; the plain load keeps them and makes one level only.
TEST_F(Loaders, PlainLoadHasOneLevelNoTablesAndNoRangeLimit) {
  const std::string file = scratch.file("red.png");
  writeImage(file, 9, 5, 3, "UINT8", [] {
    std::vector<double> s(9 * 5 * 3, 0.0);
    for (std::size_t i = 0; i < s.size(); i += 3) s[i] = 255;
    return s;
  }());
  std::vector<float> zeros(65536, 0.0f);
  signal_response_tables.connect([&](ResponseTablePointers& t) { t.red = zeros.data(); });
  {
    orx::Image plain = openWith(orx::plainImageHandler, file);
    EXPECT_EQ(plain.data->levels.size(), 1u);
    EXPECT_EQ(basePixel(plain, 8, 4, 0), 15.9921875f);  // no table
    EXPECT_EQ(basePixel(plain, 8, 4, 1), 0.0f);
    EXPECT_EQ(plain.data->brightestValue, -15.99609375f);  // never set
    EXPECT_EQ(progressSteps, 0);
    EXPECT_EQ(progressStarts, 0);
  }
  signal_response_tables.clear();
  orx::Image full = openWith(orx::fileImageHandler, file);
  EXPECT_EQ(full.data->levels.size(), 2u);  // 5 -> 3
  EXPECT_EQ(basePixel(full, 8, 4, 0), 15.9921875f);
  EXPECT_EQ(basePixel(full, 8, 4, 1), 7.9921875f);
  EXPECT_NEAR(full.data->minimum[1], 15.99435f - 8, 1e-5);
  EXPECT_EQ(full.data->brightestValue, 15.9921875f);
}

TEST_F(Loaders, CodecFileAndCacheLoadsTickTheProgressBarFourTimes) {
  const std::string tiff = scratch.file("ticks.tif");
  writeImage(tiff, 3, 3, 3, "UINT16", std::vector<double>(27, 1000));
  { orx::Image image = openWith(orx::fileImageHandler, tiff); }
  EXPECT_EQ(progressStarts, 1);
  EXPECT_EQ(progressSteps, 4);
  EXPECT_EQ(progressFinishes, 1);
  const std::string exr = scratch.file("cache.exr");
  writeExr(exr, Imath::Box2i({0, 0}, {2, 1}), std::vector<half>(18, half(1.5f)));
  { orx::Image image = openWith(orx::logExrImageHandler, exr); }
  EXPECT_EQ(progressStarts, 2);
  EXPECT_EQ(progressSteps, 8);
  EXPECT_EQ(progressFinishes, 2);
}

// The cache file holds log2 values already: they arrive bit for bit, and each channel's range
// is its smallest and largest value. Pixel p is (-3, -2.5, -2) + (p % 29) / 4, so the channels
// of a pixel lie within 1 EV and the range limit changes nothing: R spans -3..4 (28 / 4 - 3),
// G -2.5..4.5, B -2..5. A data window elsewhere than at (0, 0) is refused.
TEST_F(Loaders, CacheFilesArriveBitExactWithTheirRanges) {
  const int w = 13, h = 7;
  std::vector<half> rgb(std::size_t(w) * h * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = half(float((i / 3) % 29) * 0.25f - 3.0f + float(i % 3) * 0.5f);
  const std::string exr = scratch.file("cache.exr");
  writeExr(exr, Imath::Box2i({0, 0}, {w - 1, h - 1}), rgb);
  for (int threads : {1, 2, 8}) {
    const orxtest::ScopedWorkerCount pinned(threads);
    orx::Image image = openWith(orx::logExrImageHandler, exr);
    ASSERT_EQ(image.data->levels.size(), 2u);
    bool same = true;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x)
        same = same && image.data->baseWindow().row(y)[x].bits() == rgb[std::size_t(y) * w * 3 + x].bits();
    EXPECT_TRUE(same) << threads << " threads";
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(image.data->minimum[c], -3.0f + 0.5f * c);
      EXPECT_EQ(image.data->maximum[c], 4.0f + 0.5f * c);
    }
  }
  const std::string moved = scratch.file("moved.exr");
  writeExr(moved, Imath::Box2i({3, 2}, {3 + w - 1, 2 + h - 1}), rgb);
  const std::string why = openFailure(orx::logExrImageHandler, moved);
  EXPECT_NE(why.find("moved.exr"), std::string::npos) << why;
  EXPECT_NE(why.find("data window"), std::string::npos) << why;
}

TEST_F(Loaders, FilesWithOtherThanThreeOrFourBandsAreRefused) {
  const std::string rejected =
      "Image must have 3 bands (RGB) or 4 bands (RGB + mask). Image rejected.";
  for (int bands : {1, 2, 5}) {
    SCOPED_TRACE(bands);
    const std::string file = scratch.file("bands.tif");
    writeImage(file, 2, 2, bands, "UINT8", std::vector<double>(4 * std::size_t(bands), 7));
    for (ImageFormatHandler handler : {orx::fileImageHandler, orx::plainImageHandler}) {
      testing::internal::CaptureStdout();
      EXPECT_EQ(openFailure(handler, file), rejected);
      EXPECT_EQ(testing::internal::GetCapturedStdout(), rejected + "\n");
    }
  }
  EXPECT_EQ(progressStarts, progressFinishes);
}

// The fourth band is a mask: it does not change the image.
TEST_F(Loaders, FourthBandIsIgnored) {
  std::vector<double> rgb, rgba;
  for (int i = 0; i < 12; ++i) {
    const double r = 10 * i, g = 200 - 9 * i, b = 3 * i + 1;
    rgb.insert(rgb.end(), {r, g, b});
    rgba.insert(rgba.end(), {r, g, b, double(i % 2 ? 0 : 255)});
  }
  writeImage(scratch.file("rgb.tif"), 4, 3, 3, "UINT8", rgb);
  writeImage(scratch.file("rgba.tif"), 4, 3, 4, "UINT8", rgba);
  orx::Image three = openWith(orx::fileImageHandler, scratch.file("rgb.tif"));
  orx::Image four = openWith(orx::fileImageHandler, scratch.file("rgba.tif"));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) EXPECT_EQ(basePixel(three, x, y, c), basePixel(four, x, y, c));
}

// 50000 x 50000 = 2.5e9 pixels, 2^31 or more: refused by every handler before any pixel is
// read or allocated. The file lists every chunk, each as long as the least DWAB can pack its
// 256 lines into (88 + 50000 * 256 * 6 / 66048 = 1250 bytes): as far as anything before the
// decoding can tell, it holds them.
TEST_F(Loaders, ImagesOf2To31PixelsOrMoreAreRefused) {
  const std::string big = scratch.file("big.exr");
  orxtest::writeExrOfShortChunks(big, Imath::Box2i({0, 0}, {49999, 49999}),
                                 Imf::DWAB_COMPRESSION, 1250);
  for (ImageFormatHandler handler :
       {orx::fileImageHandler, orx::plainImageHandler, orx::logExrImageHandler}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(openFailure(handler, big), "Error: Image is too big to open.");
    testing::internal::GetCapturedStdout();
  }
}

namespace {

// A little-endian TIFF of one strip of 16 bytes, RGB of 16-bit samples, LZW-compressed,
// whose header claims `width` x `height`.
std::string tiffHeader(std::uint32_t width, std::uint32_t height) {
  std::string bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
  const auto put = [&](std::uint32_t value, int size) {
    for (int k = 0; k < size; ++k) bytes += char((value >> (8 * k)) & 255);
  };
  const std::uint32_t bitsAt = 8 + 2 + 10 * 12 + 4, stripAt = bitsAt + 6;
  const struct {
    std::uint16_t tag, type;
    std::uint32_t value;
  } entries[] = {{256, 4, width},  {257, 4, height}, {258, 3, bitsAt}, {259, 3, 5},
                 {262, 3, 2},      {273, 4, stripAt}, {277, 3, 3},     {278, 4, 1},
                 {279, 4, 16},     {284, 3, 1}};
  put(10, 2);
  for (const auto& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(e.tag == 258 ? 3 : 1, 4);
    put(e.value, 4);
  }
  put(0, 4);
  for (int k = 0; k < 3; ++k) put(16, 2);
  return bytes + std::string(16, '\x80');
}

}  // namespace

// Sizes that the memory could hold but the file cannot, or beyond a gigapixel, are refused
// by their header, naming the file and the size, before a pixel is allocated.
TEST_F(Loaders, HeadersClaimingMoreThanTheFileCanHoldAreRefused) {
  // A real 16 x 16 JPEG whose frame header is patched to claim 20000 x 20000 (400
  // megapixels; at one bit per 8 x 8 block they need 781,250 bytes) and to 46340 x 46340.
  const std::string jpeg = scratch.file("small.jpg");
  writeImage(jpeg, 16, 16, 3, "UINT8", std::vector<double>(16 * 16 * 3, 90));
  std::string bytes = orxtest::readBytes(jpeg);
  const std::size_t sof = bytes.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  struct Case {
    std::string file, size, why;
  };
  std::vector<Case> cases;
  for (int side : {20000, 46340}) {
    std::string patched = bytes;
    for (std::size_t at : {sof + 5, sof + 7}) {
      patched[at] = char(side >> 8);
      patched[at + 1] = char(side & 255);
    }
    const std::string file = scratch.file("claims" + std::to_string(side) + ".jpg");
    orxtest::writeBytes(file, patched);
    cases.push_back({file, std::to_string(side) + " x " + std::to_string(side),
                     side == 20000 ? "more pixels than the file can hold" : "a gigapixel"});
  }
  // An RGBE header claiming one line of 536870911 pixels, with enough bytes after it to hold
  // them at the format's best compression: the pyramid of such a line takes minutes.
  const std::string rgbe = scratch.file("line.hdr");
  orxtest::writeBytes(rgbe, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 1 +X 536870911\n" +
                                std::string(4096, '\x7f'));
  cases.push_back({rgbe, "536870911 x 1", "a side longer than 262144 pixels"});
  // A 16-bit LZW TIFF header claiming 2147483647 x 1: its library would allocate the row
  // from the header alone.
  const std::string tiff = scratch.file("line.tif");
  orxtest::writeBytes(tiff, tiffHeader(2147483647u, 1));
  cases.push_back({tiff, "2147483647 x 1", "a gigapixel"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::internal::CaptureStdout();
    const std::string why = openFailure(orx::fileImageHandler, c.file);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(why.find(orx::quoted(c.file)), std::string::npos) << why;
    EXPECT_NE(why.find(c.size), std::string::npos) << why;
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
  }
  // The unpatched file opens.
  EXPECT_EQ(openWith(orx::fileImageHandler, jpeg).shared->width, 16);
}

// The first directory of a camera raw file read as a TIFF holds subsampled YCbCr rows,
// shorter than three samples a pixel: refused by its header instead of read past each row.
TEST_F(Loaders, TiffRowsPackedTighterThanTheirPixelsAreRefused) {
  const std::string file = scratch.file("raw.tif");
  orxtest::writeBytes(file, orxtest::readBytes(testData("raw/IMG_5952.CR2")));
  testing::internal::CaptureStdout();
  const std::string why = openFailure(orx::fileImageHandler, file);
  testing::internal::GetCapturedStdout();
  EXPECT_NE(why.find(orx::quoted(file)), std::string::npos) << why;
  EXPECT_NE(why.find("subsampled"), std::string::npos) << why;
}

// An open while another task runs would give an empty image: it fails and registers nothing.
TEST_F(Loaders, OpeningWhileAnotherTaskRunsFails) {
  const std::string file = scratch.file("busy.png");
  writeImage(file, 2, 2, 3, "UINT8", std::vector<double>(12, 100));
  taskState = 1;
  testing::internal::CaptureStdout();
  const std::string why = openFailure(orx::fileImageHandler, file);
  testing::internal::GetCapturedStdout();
  taskState = 0;
  EXPECT_NE(why.find("busy.png"), std::string::npos) << why;
  EXPECT_NE(why.find("another task"), std::string::npos) << why;
  EXPECT_EQ(OrxSharedImage::find(file), nullptr);
  orx::Image image = openWith(orx::fileImageHandler, file);
  EXPECT_EQ(image.shared->width, 2);
}

// The same pyramid whatever the number of worker threads.
TEST_F(Loaders, LoadedPyramidIsTheSameForAnyThreadCount) {
  const std::string file = testData("bracketed-night-aeb-tiny/DSC08202.JPG");
  std::vector<std::vector<unsigned short>> pyramids;
  for (int threads : {1, 2, 8}) {
    const orxtest::ScopedWorkerCount pinned(threads);
    orx::Image image = openWith(orx::fileImageHandler, file);
    std::vector<unsigned short> bits;
    for (auto& level : image.data->levels)
      for (int y = 0; y < level.height(); ++y)
        for (const orx::HalfRgb* p = level.rowBegin(y); p != level.rowEnd(y); ++p)
          for (int c = 0; c < 3; ++c) bits.push_back((*p)[c].bits());
    pyramids.push_back(bits);
  }
  EXPECT_EQ(pyramids[0], pyramids[1]);
  EXPECT_EQ(pyramids[0], pyramids[2]);
}

// The loader stores log2 as it reads and reduces the pyramid without clearing it first; its
// pyramid, ranges and extreme pixels equal those of the steps run one by one: linear halves
// read, log-encoded, range-limited, reduced from a cleared pyramid. A response table (a
// gamma curve) and a float file with values past the half limit and below 1 take the other
// lookups.
TEST_F(Loaders, LoadEqualsItsStepsRunOneByOne) {
  std::vector<float> gamma(65536);
  for (std::size_t i = 0; i < gamma.size(); ++i) gamma[i] = float(std::pow(i / 65535.0, 2.2) * 65535);
  signal_response_tables.connect([&](ResponseTablePointers& t) {
    t.red = t.green = t.blue = gamma.data();
  });
  std::vector<double> samples;
  for (int i = 0; i < 37 * 23 * 3; ++i) samples.push_back(std::exp(std::sin(i * 0.7) * 14.0));
  const std::string floats = scratch.file("wide.tif");
  writeImage(floats, 37, 23, 3, "FLOAT", samples);
  for (const std::string& file :
       {testData("bracketed-night-aeb-tiny/DSC08202.JPG"), floats}) {
    const orx::ImageImportInfo info(file);
    ImageData steps(0, 0);
    steps.placeFullPyramid(info.width(), info.height());
    steps.clear();
    orx::ChannelStatistics stats[3];
    ResponseTablePointers tables;
    signal_response_tables.emit(tables);
    const orx::RgbHalfRows rows = steps.baseWindow();
    orx::importRgbFile(info, rows, stats, tables);
    orx::logChannelRanges(stats, steps.minimum, steps.maximum);
    orx::logEncode(rows);
    steps.limitDynamicRange();
    orx::reducePyramid(steps.levels, steps.wrap);

    const orx::Image loaded = openWith(orx::fileImageHandler, file);
    ASSERT_EQ(loaded.data->levels.size(), steps.levels.size()) << file;
    for (std::size_t k = 0; k < steps.levels.size(); ++k) {
      const auto& a = loaded.data->levels[k];
      const auto& b = steps.levels[k];
      ASSERT_EQ(a.size(), b.size()) << file << " level " << k;
      bool same = true;
      for (int y = 0; y < a.height() && same; ++y)
        same = std::memcmp(a.rowBegin(y), b.rowBegin(y), sizeof(orx::HalfRgb) * a.width()) == 0;
      EXPECT_TRUE(same) << file << " level " << k;
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(loaded.data->minimum[c], steps.minimum[c]) << file;
      EXPECT_EQ(loaded.data->maximum[c], steps.maximum[c]) << file;
    }
    EXPECT_EQ(loaded.data->darkestValue, steps.darkestValue) << file;
    EXPECT_EQ(loaded.data->brightestX, steps.brightestX) << file;
    EXPECT_EQ(loaded.data->brightestY, steps.brightestY) << file;
  }
}

namespace {

double log2Sample8(int s) { return std::log2(std::max(256.0 * s, 1.0)); }

// Largest linear value of R, G, B as OpenEXR's RGBA interface reads the file (halves as float,
// below 2^-24 counted as 2^-24).
std::array<double, 3> exrMaxima(const std::string& fileName) {
  Imf::RgbaInputFile file(fileName.c_str());
  const Imath::Box2i dw = file.dataWindow();
  const int w = dw.max.x - dw.min.x + 1, h = dw.max.y - dw.min.y + 1;
  std::vector<Imf::Rgba> pixels(std::size_t(w) * h);
  file.setFrameBuffer(pixels.data() - dw.min.x - std::ptrdiff_t(dw.min.y) * w, 1, std::size_t(w));
  file.readPixels(dw.min.y, dw.max.y);
  std::array<double, 3> m = {0x1p-24, 0x1p-24, 0x1p-24};
  for (const Imf::Rgba& p : pixels) {
    m[0] = std::max(m[0], double(float(p.r)));
    m[1] = std::max(m[1], double(float(p.g)));
    m[2] = std::max(m[2], double(float(p.b)));
  }
  return m;
}

// Every maximum rises to at least 8 EV below the brightest one (the range limit).
std::array<double, 3> limitedLog2Maxima(const std::array<double, 3>& linear) {
  std::array<double, 3> m;
  for (int c = 0; c < 3; ++c) m[std::size_t(c)] = std::log2(linear[std::size_t(c)]);
  const double top = *std::max_element(m.begin(), m.end());
  for (double& v : m) v = std::max(v, top - 8);
  return m;
}

}  // namespace

// Sizes, smallest and largest samples and the mean of the green channel as ImageMagick reads
// the files: `identify -format "%w %h %[fx:minima.r*255]..."`, and the mean of
// max(log2(max(256 g, 1)), log2(max(256 max(r, g, b), 1)) - 8) over the pixels (each channel
// raised to 8 EV below its pixel's brightest) by `convert -fx`. A channel's smallest log2 value
// rises to 8 EV below the largest of the three (the range limit); the histogram's bins are
// 1/128 EV wide, so its mean lies within 1/256 of the pixels' mean.
TEST_F(Loaders, JpegSeriesMatchesImageMagicksReading) {
  const struct {
    const char* file;
    int w, h, min[3], max[3];
    double greenMean;
  } cases[] = {
      {"bracketed-fairy-phone/fairy_ev+1.jpg", 1440, 1080, {0, 0, 0}, {255, 255, 255}, 13.9952},
      {"bracketed-fairy-phone/fairy_ev+2.jpg", 1440, 1080, {0, 0, 0}, {255, 255, 255}, 14.6909},
      {"bracketed-fairy-phone/fairy_ev-1.jpg", 1440, 1080, {0, 0, 0}, {255, 255, 255}, 12.3294},
      {"bracketed-fairy-phone/fairy_ev-2.jpg", 1440, 1080, {0, 0, 0}, {255, 255, 255}, 11.3311},
      {"bracketed-fairy-phone/fairy_ev0.jpg", 1440, 1080, {0, 0, 0}, {255, 255, 255}, 13.0994},
      {"bracketed-window-tripod/window_ev+2.jpg", 1024, 768, {31, 0, 0}, {255, 255, 255}, 15.498},
      {"bracketed-window-tripod/window_ev+4.jpg", 1024, 768, {114, 52, 21}, {255, 255, 255}, 15.8641},
      {"bracketed-window-tripod/window_ev-2.jpg", 1024, 768, {0, 0, 0}, {255, 255, 255}, 12.7693},
      {"bracketed-window-tripod/window_ev-4.jpg", 1024, 768, {0, 0, 0}, {255, 255, 255}, 10.5371},
      {"bracketed-window-tripod/window_ev-6.jpg", 1024, 768, {0, 0, 0}, {245, 255, 246}, 8.86601},
      {"bracketed-window-tripod/window_ev0.jpg", 1024, 768, {0, 0, 0}, {255, 255, 255}, 14.3582},
      {"bracketed-night-aeb-tiny/DSC08201.JPG", 200, 113, {0, 0, 0}, {255, 255, 255}, 12.5043},
      {"bracketed-night-aeb-tiny/DSC08202.JPG", 200, 113, {0, 0, 0}, {255, 255, 255}, 11.8514},
      {"bracketed-night-aeb-tiny/DSC08203.JPG", 200, 113, {0, 0, 0}, {255, 255, 255}, 13.1497},
      {"bracketed-night-aeb-tiny/DSC08204.JPG", 200, 113, {0, 0, 0}, {255, 255, 255}, 11.1992},
      {"bracketed-night-aeb-tiny/DSC08205.JPG", 200, 113, {1, 0, 0}, {255, 255, 255}, 13.731},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    orx::Image image = openWith(orx::fileImageHandler, testData(c.file));
    EXPECT_EQ(image.shared->width, c.w);
    EXPECT_EQ(image.shared->height, c.h);
    double lowest[3], top = 0;
    for (int ch = 0; ch < 3; ++ch) {
      lowest[ch] = log2Sample8(c.min[ch]);
      top = std::max(top, lowest[ch]);
    }
    for (int ch = 0; ch < 3; ++ch) {
      EXPECT_NEAR(image.data->minimum[ch], std::max(lowest[ch], top - 8), 1e-4) << ch;
      EXPECT_NEAR(image.data->maximum[ch], log2Sample8(c.max[ch]), 1e-4) << ch;
    }
    const Orx_Histogram green = greenHistogram(image);
    EXPECT_EQ(green.Integral(0, 4096), double(c.w) * c.h);
    EXPECT_NEAR(green.GetMean(), c.greenMean, 1.0 / 256 + 1e-3);
  }
}

// The RGBE maxima (6496, 992, 2.484375) were read with a separate run-length RGBE parser; the
// OpenEXR ones come from OpenEXR's RGBA interface. Blue's log2 1.31 rises to 12.67 - 8.
TEST_F(Loaders, HdrAndExrFilesOpenWithTheirSizesAndMaxima) {
  const struct {
    const char* file;
    int w, h;
  } cases[] = {{"hdr/venice_sunset_1k.hdr", 1024, 512},
               {"hdr/Desk.exr", 644, 874},
               {"hdr/MtTamNorth.exr", 1198, 796},
               {"hdr/pmndrs_sunset_dwab.exr", 512, 256}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string file = testData(c.file);
    const std::array<double, 3> linear = std::string(c.file).find(".hdr") != std::string::npos
                                             ? std::array<double, 3>{6496.0, 992.0, 2.484375}
                                             : exrMaxima(file);
    const std::array<double, 3> expected = limitedLog2Maxima(linear);
    orx::Image image = openWith(orx::fileImageHandler, file);
    EXPECT_EQ(image.shared->width, c.w);
    EXPECT_EQ(image.shared->height, c.h);
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(image.data->maximum[ch], expected[std::size_t(ch)], 1e-4) << ch;
    EXPECT_EQ(greenHistogram(image).Integral(0, 4096), double(c.w) * c.h);
    // Every channel within 8 EV of its pixel's brightest.
    const orx::RgbHalfRows rows = image.data->baseWindow();
    float worst = 0;
    for (int y = 0; y < rows.height; ++y)
      for (int x = 0; x < rows.width; ++x) {
        const half* p = rows.row(y) + 3 * x;
        const float top = std::max({float(p[0]), float(p[1]), float(p[2])});
        for (int ch = 0; ch < 3; ++ch) worst = std::max(worst, top - float(p[ch]));
      }
    EXPECT_LE(worst, 8.0f + 1.0f / 64);  // one half step at 8..16 EV
  }
}

// Damaged copies of the shared material and of TIFF and PNG files made here: cut short at
// several places (inside their pixel data), or with the first bytes (the format's signature)
// changed. Each is refused with OrxException and nothing stays registered.
TEST_F(Loaders, DamagedFilesOfEveryFormatAreRefused) {
  std::vector<double> texture(64 * 48 * 3);
  for (std::size_t i = 0; i < texture.size(); ++i) texture[i] = double((i * 7919) % 251);
  writeImage(scratch.file("made.tif"), 64, 48, 3, "UINT16", texture);
  writeImage(scratch.file("made.png"), 64, 48, 3, "UINT8", texture);
  const std::string sources[] = {testData("bracketed-night-aeb-tiny/DSC08203.JPG"),
                                 testData("bracketed-window-tripod/window_ev0.jpg"),
                                 testData("hdr/venice_sunset_1k.hdr"),
                                 testData("hdr/Desk.exr"),
                                 testData("hdr/MtTamNorth.exr"),
                                 testData("hdr/pmndrs_sunset_dwab.exr"),
                                 scratch.file("made.tif"),
                                 scratch.file("made.png")};
  for (const std::string& source : sources) {
    const std::string bytes = orxtest::readBytes(source);
    const std::string extension = source.substr(source.rfind('.'));
    std::vector<std::pair<std::string, std::string>> damaged;
    for (double part : {0.0, 0.3, 0.95})
      damaged.emplace_back("cut at " + std::to_string(part),
                           bytes.substr(0, 20 + std::size_t(part * double(bytes.size() - 20))));
    std::string flipped = bytes;
    for (int i = 0; i < 4; ++i) flipped[std::size_t(i)] = char(~flipped[std::size_t(i)]);
    damaged.emplace_back("signature flipped", flipped);
    for (const auto& [what, content] : damaged) {
      SCOPED_TRACE(source + ", " + what);
      const std::string file = scratch.file("damaged" + extension);
      orxtest::writeBytes(file, content);
      testing::internal::CaptureStdout();
      const std::string why = openFailure(orx::fileImageHandler, file);
      const std::string printed = testing::internal::GetCapturedStdout();
      EXPECT_FALSE(why.empty());
      EXPECT_EQ(printed, why + "\n");
      EXPECT_EQ(OrxSharedImage::registryCount(), 0);
    }
  }
}

// The raw settings the application would hand out: the camera's white balance, bilinear
// interpolation, `outputColour` ("-o"), the decoder's colours kept.
void connectRawSettings(int outputColour) {
  signal_raw_settings.connect([outputColour](RawSettings& s) {
    s = RawSettings();
    s.cameraWhiteBalance = 1;
    s.outputColourSpace = outputColour;
  });
}

// Every sample is dcraw's own 16-bit output for the same switches, through the slot's tables
// (red twice the light, green a gamma of 2, blue none), as its log2; the range limit then
// raises each channel to at least 8 EV below its pixel's brightest channel. Half rounding
// (2^-11 relative) of the value and of the brightest channel it may be raised from bounds the
// difference.
TEST_F(Loaders, CameraRawFileOpensAsDcrawDecodesIt) {
  orx::ResponseTables tables;
  for (int i = 0; i < 65536; ++i) {
    tables[0][i] = 2.0f * float(i);
    tables[1][i] = float(i) * float(i) / 65535.0f;
  }
  signal_response_tables.connect([&](ResponseTablePointers& t) {
    t.red = tables[0];
    t.green = tables[1];
  });
  connectRawSettings(1);
  orx::Image image = openWith(orx::rawImageHandler, orx::test::sharedRawFile());
  EXPECT_EQ(progressStarts, 1);
  EXPECT_EQ(progressSteps, 4);
  EXPECT_EQ(progressFinishes, 1);
  EXPECT_EQ(image.shared->width, 3522);
  EXPECT_EQ(image.shared->height, 2348);
  EXPECT_GT(image.data->levels.size(), 2u);

  const orx::test::ReferenceImage dcraw = orx::test::readRgbTiff(orx::test::dcrawTiffFile(
      orx::test::sharedRawFile(), {"-w", "-H", "0", "-o", "1", "-q", "0"}, scratch.folder()));
  const orx::RgbHalfRows rows = image.data->baseWindow();
  ASSERT_EQ(rows.width, dcraw.width);
  ASSERT_EQ(rows.height, dcraw.height);
  double highest[3] = {0, 0, 0};
  for (int y = 0; y < rows.height; ++y)
    for (int x = 0; x < rows.width; ++x) {
      const std::uint16_t* s = &dcraw.rgb[(std::size_t(y) * rows.width + x) * 3];
      const double linear[3] = {2.0 * s[0], double(s[1]) * s[1] / 65535, double(s[2])};
      double log[3];
      for (int c = 0; c < 3; ++c) log[c] = std::log2(std::max(linear[c], 1.0));
      const double brightest = std::max({log[0], log[1], log[2]});
      for (int c = 0; c < 3; ++c) {
        const double expected = std::max(log[c], brightest - 8);
        ASSERT_NEAR(float(rows.row(y)[3 * x + c]), expected, (expected + brightest) / 2048 + 1e-6)
            << x << "," << y << " channel " << c;
        highest[c] = std::max(highest[c], log[c]);
      }
    }
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(image.data->maximum[c], highest[c], 1e-4) << c;
}

// Worked out from the fixture: the camera's own colours (-o 0) are the photosite values, 1000
// on the left and 2000 on the right, log2 9.9658 and 10.9658, stored as the halves 9.96875 and
// 10.96875; bilinear interpolation mixes them in columns 14-16 only.
TEST_F(Loaders, SyntheticDngOpens) {
  orx::test::writeSyntheticDng(scratch.file("synthetic.dng"), 1000);
  connectRawSettings(0);
  orx::Image image = openWith(orx::rawImageHandler, scratch.file("synthetic.dng"));
  const orx::RgbHalfRows rows = image.data->baseWindow();
  ASSERT_EQ(rows.width, 32);
  ASSERT_EQ(rows.height, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      if (x >= 14 && x <= 16) continue;
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(float(rows.row(y)[3 * x + c]), x < 16 ? 9.96875f : 10.96875f) << x << "," << y;
    }
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(image.data->minimum[c], 9.9658f, 1e-4);
    EXPECT_NEAR(image.data->maximum[c], 10.9658f, 1e-4);
  }
}

// A refusal reaches the caller as OrxException with the handler's reason, printed as well;
// nothing stays registered, and a progress bar that was started is finished.
TEST_F(Loaders, RawFilesThatCannotBeDecodedAreRefused) {
  const std::string jpeg = scratch.file("photo.CR2"), cut = scratch.file("truncated.CR2"),
                    named = scratch.file("raw.png");
  ASSERT_EQ(symlink(orx::test::sharedJpegFile().c_str(), jpeg.c_str()), 0);
  ASSERT_EQ(symlink(orx::test::sharedRawFile().c_str(), named.c_str()), 0);
  // The header survives, so dcraw identifies the file; its image data ends early.
  orxtest::writeBytes(cut, orxtest::readBytes(orx::test::sharedRawFile()).substr(0, 3000000));
  const std::string cases[][2] = {
      {jpeg, "\"" + jpeg + "\" is not a camera raw file that dcraw can decode"},
      {named, "\"" + named + "\" does not have the extension of a camera raw file"},
      {cut, "\"" + cut + "\" could not be decoded by dcraw: Unexpected end of file."},
  };
  connectRawSettings(1);
  for (const auto& [file, reason] : cases) {
    testing::internal::CaptureStdout();
    const std::string why = openFailure(orx::rawImageHandler, file);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(why.rfind(reason, 0), 0u) << why;
    EXPECT_EQ(printed, why + "\n");
    EXPECT_EQ(OrxSharedImage::registryCount(), 0);
  }
  EXPECT_EQ(progressStarts, 1);
  EXPECT_EQ(progressFinishes, 1);
}

namespace {

void putBigEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i)
    bytes[at + std::size_t(i)] = char(value >> (8 * (size - 1 - i)));
}
void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes[at + std::size_t(i)] = char(value >> (8 * i));
}
std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size; i-- > 0;) v = v << 8 | std::uint8_t(bytes[at + std::size_t(i)]);
  return v;
}
std::uint32_t crc32(const std::string& bytes, std::size_t from, std::size_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = from; i < from + count; ++i) {
    crc ^= std::uint8_t(bytes[i]);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The header of a copy of `bytes` claiming a width x height image, in the format of `extension`.
std::string claimSize(std::string bytes, const std::string& extension, std::uint32_t width,
                      std::uint32_t height) {
  if (extension == ".png") {  // IHDR data at 16, its CRC over type and data at 29
    putBigEndian(bytes, 16, width, 4);
    putBigEndian(bytes, 20, height, 4);
    putBigEndian(bytes, 29, crc32(bytes, 12, 17), 4);
  } else if (extension == ".jpg") {  // baseline or progressive frame header
    std::size_t sof = bytes.find("\xFF\xC0");
    if (sof == std::string::npos) sof = bytes.find("\xFF\xC2");
    putBigEndian(bytes, sof + 5, height, 2);
    putBigEndian(bytes, sof + 7, width, 2);
  } else if (extension == ".tif") {  // little-endian first directory; sizes become LONG
    const std::size_t ifd = littleEndian(bytes, 4, 4);
    for (std::uint32_t i = 0, n = littleEndian(bytes, ifd, 2); i < n; ++i) {
      const std::size_t entry = ifd + 2 + 12 * i;
      const std::uint32_t tag = littleEndian(bytes, entry, 2);
      if (tag != 256 && tag != 257) continue;
      putLittleEndian(bytes, entry + 2, 4, 2);
      putLittleEndian(bytes, entry + 8, tag == 256 ? width : height, 4);
    }
  } else if (extension == ".hdr") {  // the resolution line ends the text header
    const std::size_t line = bytes.find("\n-Y ") + 1;
    bytes.replace(line, bytes.find('\n', line) - line,
                  "-Y " + std::to_string(height) + " +X " + std::to_string(width));
  } else if (extension == ".exr") {  // box2i data window: xMin, yMin, xMax, yMax
    const std::size_t box = bytes.find(std::string("dataWindow\0box2i\0", 17)) + 21;
    putLittleEndian(bytes, box + 8, width - 1, 4);
    putLittleEndian(bytes, box + 12, height - 1, 4);
  }
  return bytes;
}

}  // namespace

// A small file whose header claims 46340 x 46340 pixels (just under 2^31) would make its
// pyramid ask for about 17 GB before a pixel is read. With less memory than that to give, each
// format is refused naming the file and its size, and nothing is registered.
TEST_F(Loaders, HeadersClaimingMoreThanTheMemoryCanHoldAreRefusedBeforeAllocating) {
  orx::setMemoryBudget(std::uint64_t(1) << 30);
  writeImage(scratch.file("made.tif"), 64, 48, 3, "UINT16", std::vector<double>(64 * 48 * 3, 900));
  writeImage(scratch.file("made.png"), 64, 48, 3, "UINT8", std::vector<double>(64 * 48 * 3, 90));
  const std::string sources[] = {testData("bracketed-window-tripod/window_ev0.jpg"),
                                 testData("hdr/venice_sunset_1k.hdr"), testData("hdr/Desk.exr"),
                                 scratch.file("made.tif"), scratch.file("made.png")};
  for (const std::string& source : sources) {
    const std::string extension = source.substr(source.rfind('.'));
    SCOPED_TRACE(source);
    const std::string file = scratch.file("claims-huge" + extension);
    orxtest::writeBytes(file, claimSize(orxtest::readBytes(source), extension, 46340, 46340));
    for (ImageFormatHandler handler : {orx::fileImageHandler, orx::plainImageHandler}) {
      testing::internal::CaptureStdout();
      const std::string why = openFailure(handler, file);
      testing::internal::GetCapturedStdout();
      EXPECT_NE(why.find("claims-huge" + extension), std::string::npos) << why;
      EXPECT_NE(why.find("46340 x 46340"), std::string::npos) << why;
      EXPECT_EQ(OrxSharedImage::registryCount(), 0);
    }
  }
  EXPECT_EQ(progressStarts, 0);  // no load began
}

// A side of 2147483647 is refused at the header, before any size arithmetic.
TEST_F(Loaders, SidesOfTwoToTheThirtyOneMinusOneAreRefusedAtTheHeader) {
  writeImage(scratch.file("made.tif"), 4, 2, 3, "UINT16", std::vector<double>(4 * 2 * 3, 900));
  const std::string sources[] = {testData("hdr/venice_sunset_1k.hdr"), scratch.file("made.tif")};
  for (const std::string& source : sources) {
    const std::string extension = source.substr(source.rfind('.'));
    SCOPED_TRACE(source);
    const std::string file = scratch.file("long-side" + extension);
    orxtest::writeBytes(file, claimSize(orxtest::readBytes(source), extension, 2147483647, 1));
    testing::internal::CaptureStdout();
    const std::string why = openFailure(orx::fileImageHandler, file);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(why.find("long-side" + extension), std::string::npos) << why;
    EXPECT_EQ(OrxSharedImage::registryCount(), 0);
  }
}
