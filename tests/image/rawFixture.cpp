/*
 * Provides helpers for the raw-decoding tests: it writes small DNG and TIFF files with libtiff,
 * runs dcraw on a raw file to get a reference TIFF, reads 16-bit RGB TIFFs back and reads a JPEG's
 * size from its markers. The file that dcrawTiffFile names is meant to be loaded with readRgbTiff.
 */
#include "tests/image/rawFixture.h"

#include "base/CRedirector.h"
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>


namespace orx::test {

std::string sharedRawFile() { return ORX_TESTDATA_DIR "/raw/IMG_5952.CR2"; }

std::string sharedJpegFile() { return ORX_TESTDATA_DIR "/bracketed-window-tripod/window_ev0.jpg"; }

void writeSyntheticDng(const std::string& path, std::uint16_t left) {
  constexpr int width = 32, height = 24;  // dcraw refuses raw images below 22 pixels
  TIFF* t = TIFFOpen(path.c_str(), "w");
  // ASSERT_NE records a fatal failure but only returns from this helper, so the calling test keeps
  // running unless it checks HasFatalFailure.
  ASSERT_NE(t, nullptr) << path;
  static const std::uint8_t version[4] = {1, 4, 0, 0};
  static const std::uint16_t repeat[2] = {2, 2};
  static const std::uint8_t rggb[4] = {0, 1, 1, 2};
  static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  static const float neutral[3] = {1, 1, 1};
  TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 32803);  // colour filter array
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(t, TIFFTAG_MAKE, "Orx");
  TIFFSetField(t, TIFFTAG_MODEL, "Synthetic");
  TIFFSetField(t, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  // With a 2 x 2 repeat, codes 0, 1, 1, 2 give red and green on even rows, then green and blue on
  // odd rows.
  TIFFSetField(t, TIFFTAG_CFAPATTERN, 4, rggb);
  TIFFSetField(t, TIFFTAG_DNGVERSION, version);
  TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Orx Synthetic");
  TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, identity);
  TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
  std::vector<std::uint16_t> row(width);
  // With left 1000, columns 0-15 get 1000 and columns 16-31 get 2000; a left above 32767 wraps
  // when doubled in 16 bits.
  for (int x = 0; x < width; ++x)
    row[std::size_t(x)] = x < width / 2 ? left : std::uint16_t(2 * left);
  // Every row is the same, and all rows go into a single strip because ROWSPERSTRIP equals the
  // height.
  for (int y = 0; y < height; ++y) TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
  TIFFClose(t);
}

void writeTiff(const std::string& path, const TiffSpec& spec) {
  TIFF* t = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(t, nullptr) << path;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, spec.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, spec.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spec.samples);
  // One or two samples are written as grey, three or four as RGB; the fourth sample is declared as
  // an extra sample below.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spec.samples < 3 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, spec.lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, spec.height);
  if (spec.samples == 4) {
    const std::uint16_t extra[1] = {EXTRASAMPLE_UNSPECIFIED};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (!spec.icc.empty())
    TIFFSetField(t, TIFFTAG_ICCPROFILE, std::uint32_t(spec.icc.size()), spec.icc.data());
  // The values must hold at least width * height * samples entries, laid out row by row.
  const std::size_t rowSamples = std::size_t(spec.width) * std::size_t(spec.samples);
  std::vector<std::uint8_t> bytes(rowSamples);
  for (int y = 0; y < spec.height; ++y) {
    const std::uint16_t* values = spec.values.data() + std::size_t(y) * rowSamples;
    // Any bits value other than 16 is written as bytes that keep only the low 8 bits, so 300
    // becomes 44.
    if (spec.bits == 16) {
      std::vector<std::uint16_t> row(values, values + rowSamples);
      TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    } else {
      for (std::size_t i = 0; i < rowSamples; ++i) bytes[i] = std::uint8_t(values[i]);
      TIFFWriteScanline(t, bytes.data(), std::uint32_t(y), 0);
    }
  }
  TIFFClose(t);
}

namespace {

// Runs a program to its end; its output goes to the test's own output.
int runProgram(const std::vector<std::string>& arguments) {
  CRedirector run;
  if (!run.Open(arguments)) return -1;
  return run.Wait();
}

}  // namespace

ReferenceImage readRgbTiff(const std::string& path) {
  ReferenceImage image;
  TIFF* t = TIFFOpen(path.c_str(), "r");
  // A file that cannot be opened gives a 0 x 0 image with no samples.
  if (!t) return image;
  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 0, bits = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  // Any other layout leaves the image empty; otherwise each scanline fills its interleaved row in
  // place.
  if (samples == 3 && bits == 16) {
    image.width = int(width);
    image.height = int(height);
    image.rgb.resize(std::size_t(width) * height * 3);
    for (std::uint32_t y = 0; y < height; ++y)
      TIFFReadScanline(t, image.rgb.data() + std::size_t(y) * width * 3, y, 0);
  }
  TIFFClose(t);
  return image;
}

std::string dcrawTiffFile(const std::string& rawFile, const std::vector<std::string>& switches,
                          const std::string& directory) {
  const std::string link = directory + "/reference.raw";
  // Any link left from an earlier run is removed first, because symlink fails when the name
  // exists.
  unlink(link.c_str());
  EXPECT_EQ(symlink(rawFile.c_str(), link.c_str()), 0);
  // "-4" asks for linear 16-bit output, "-T" for TIFF and "-t 0" for no flip; dcraw names its
  // output after the link, which gives reference.tiff.
  std::vector<std::string> arguments = {"dcraw", "-4", "-T", "-t", "0"};
  arguments.insert(arguments.end(), switches.begin(), switches.end());
  arguments.push_back(link);
  EXPECT_EQ(runProgram(arguments), 0);
  unlink(link.c_str());
  return directory + "/reference.tiff";
}

JpegSize jpegSize(const std::vector<unsigned char>& jpeg) {
  // Scanning starts after the 2-byte start marker. Each segment is 0xFF, a marker byte and a
  // big-endian length that counts itself. The bound keeps bytes i to i+8 readable.
  for (std::size_t i = 2; i + 9 < jpeg.size();) {
    if (jpeg[i] != 0xFF) return {};
    const unsigned marker = jpeg[i + 1];
    const std::size_t length = std::size_t(jpeg[i + 2]) << 8 | jpeg[i + 3];
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2)
      return {jpeg[i + 7] << 8 | jpeg[i + 8], jpeg[i + 5] << 8 | jpeg[i + 6]};
    // The next segment starts after the 2 marker bytes plus the length.
    i += 2 + length;
  }
  return {};
}

}  // namespace orx::test
