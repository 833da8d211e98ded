/*
 * Tests the wrapper that runs the dcraw program. It covers how options become an argument vector
 * and which files are identified, claimed or refused, with what messages. It also covers decoding
 * compared with dcraw's own TIFF output and with a synthetic DNG, preview extraction and preview
 * file names, and calls from several threads. Scratch folders supply real files for each refusal:
 * symlinks, a named pipe and a truncated copy of the shared raw file.
 */
#include "image/raw/rawDecoder.h"
#include "tests/scopedGlobals.h"

#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/iccProfiles.h"
#include "tests/image/rawFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

namespace orx {
namespace {

using Arguments = std::vector<std::string>;

// Options left at their defaults except for the mode.
RawDecoderOptions inMode(RawDecoderMode mode) {
  RawDecoderOptions o;
  o.mode = mode;
  return o;
}

TEST(rawDecoder, ArgumentVectorsFollowTheTable) {
  RawDecoderOptions all;
  all.autoWhiteBalance = all.cameraWhiteBalance = all.halfSize = all.fourColours = true;
  all.highlightMode = 2;
  all.outputColour = 4;
  all.quality = 3;
  all.saturation = 65535;
  all.noiseThreshold = 100;
  RawDecoderOptions noLimits;
  noLimits.saturation = 0;
  noLimits.noiseThreshold = 0;
  RawDecoderOptions unset;  // saturation and noise threshold -1
  const std::string f = "/photos/IMG_1.CR2";
  struct Case {
    const char* label;
    RawDecoderOptions options;
    Arguments expected;
  };
  // Every vector starts "dcraw -4" and ends with the file. Identification adds -i, preview
  // extraction adds -e and -c, and the default mode adds "-T -t 0 -c". Saturation 0 or -1 and
  // noise threshold 0 or -1 leave out -S and -n.
  const Case cases[] = {
      {"identification",
       inMode(RawDecoderMode::identify),
       {"dcraw", "-4", "-i", "-H", "0", "-o", "0", "-q", "0", f}},
      {"preview",
       inMode(RawDecoderMode::extractThumbnail),
       {"dcraw", "-4", "-e", "-H", "0", "-o", "0", "-q", "0", "-c", f}},
      {"every switch",
       all,
       {"dcraw", "-4", "-a", "-w", "-h", "-f", "-H", "2", "-o", "4", "-q", "3", "-S", "65535",
        "-n", "100", "-T", "-t", "0", "-c", f}},
      {"saturation and noise 0",
       noLimits,
       {"dcraw", "-4", "-H", "0", "-o", "0", "-q", "0", "-T", "-t", "0", "-c", f}},
      {"saturation and noise unset",
       unset,
       {"dcraw", "-4", "-H", "0", "-o", "0", "-q", "0", "-T", "-t", "0", "-c", f}},
  };
  for (const Case& c : cases) {
    Arguments arguments;
    std::string message;
    EXPECT_TRUE(rawDecoderArguments(c.options, f, arguments, message)) << c.label;
    EXPECT_EQ(arguments, c.expected) << c.label;
  }
}

// A name that starts with '-' reaches the decoder as an absolute path, never as a switch.
TEST(rawDecoder, FileNamesBecomeAbsolute) {
  Arguments arguments;
  std::string message;
  // The relative name "-v x.CR2" gets the working directory in front of it, so its leading '-' no
  // longer starts the argument.
  ASSERT_TRUE(
      rawDecoderArguments(inMode(RawDecoderMode::identify), "-v x.CR2", arguments, message));
  EXPECT_EQ(arguments.back(), std::filesystem::current_path().string() + "/-v x.CR2");
}

// Each digit switch is one character; a value from a hand-edited preferences file outside
// its range must not turn into another character. The ends of each range are accepted.
TEST(rawDecoder, DigitSwitchesOutOfRangeAreRefused) {
  struct Case {
    int highlight, colour, quality;
    const char* refused;  // the switch the message names; null when accepted
  };
  // The cases accept -H 0 to 9, -o 0 to 6 and -q 0 to 3. Each refusal message names the switch
  // with the value it was given.
  const Case cases[] = {{10, 0, 0, "-H 10"}, {-1, 0, 0, "-H -1"}, {0, 7, 0, "-o 7"},
                        {0, -1, 0, "-o -1"}, {0, 0, 4, "-q 4"},   {0, 0, -1, "-q -1"},
                        {9, 6, 3, nullptr},  {0, 0, 0, nullptr}};
  for (const Case& c : cases) {
    RawDecoderOptions o;
    o.highlightMode = c.highlight;
    o.outputColour = c.colour;
    o.quality = c.quality;
    Arguments arguments;
    std::string message;
    // Acceptance must match the case, and the message is printed in either outcome.
    EXPECT_EQ(rawDecoderArguments(o, "/a.CR2", arguments, message), c.refused == nullptr)
        << message;
    if (c.refused) {
      EXPECT_NE(message.find(c.refused), std::string::npos) << message;
    }
  }
}

TEST(rawDecoder, IdentifiesRawFilesOnly) {
  orxtest::ScratchFolder scratch;
  // One scratch file for each outcome: a real DNG, a JPEG behind a raw extension, a FIFO, and a
  // link to a device.
  test::writeSyntheticDng(scratch.file("synthetic.dng"), 1000);
  ASSERT_EQ(symlink(test::sharedJpegFile().c_str(), scratch.file("photo.CR2").c_str()), 0);
  ASSERT_EQ(mkfifo(scratch.file("pipe.CR2").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", scratch.file("zero.CR2").c_str()), 0);
  struct Case {
    std::string path;
    bool raw;
    const char* reason;  // a part of the message
  };
  const Case cases[] = {
      {test::sharedRawFile(), true, ""},
      {scratch.file("synthetic.dng"), true, ""},
      {scratch.file("photo.CR2"), false, "is not a camera raw file that dcraw can decode."},
      {scratch.file("missing.CR2"), false, "No such file or directory"},
      // dcraw would wait on a pipe and read a device for ever: neither is given to it.
      {scratch.file("pipe.CR2"), false, "it is a named pipe, not a file"},
      {scratch.file("zero.CR2"), false, "it is a device, not a file"},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_EQ(identifyRawFile(c.path, message), c.raw) << c.path << ": " << message;
    // runRawDecoder in identify mode with an empty folder must give the same verdict as
    // identifyRawFile.
    EXPECT_EQ(runRawDecoder("", c.path, inMode(RawDecoderMode::identify), message), c.raw);
    if (c.raw) continue;
    // Each refusal message quotes the full path as well as giving the reason.
    EXPECT_NE(message.find("\"" + c.path + "\""), std::string::npos) << message;
    EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  }
}

TEST(rawDecoder, RawExtensionsFollowTheDcrawFilter) {
  struct Case {
    const char* path;
    bool raw;
  };
  // Matching ignores case, and .tif counts as raw while .tiff does not. Only a dot in the last
  // path component starts an extension.
  const Case cases[] = {
      {"/photos/IMG_1.CR2", true}, {"/photos/img_1.cr2", true}, {"/photos/x.Nef", true},
      {"/photos/x.tif", true},     {"x.dng", true},             {"/photos/x.jpg", false},
      {"/photos/x.tiff", false},   {"/photos/noextension", false},
      {"/photos.cr2/noextension", false},  // the dot of a folder is no extension
  };
  for (const Case& c : cases) EXPECT_EQ(hasRawExtension(c.path), c.raw) << c.path;
}

// A raw extension alone is not enough: the decoder must identify the file as well.
TEST(rawDecoder, ClaimsIdentifiedFilesWithRawExtensions) {
  orxtest::ScratchFolder scratch;
  // raw.jpg links to the real raw file, so only its extension refuses it. photo.tif has an
  // accepted extension, so it is refused after identification.
  ASSERT_EQ(symlink(test::sharedRawFile().c_str(), scratch.file("raw.jpg").c_str()), 0);
  ASSERT_EQ(symlink(test::sharedJpegFile().c_str(), scratch.file("photo.tif").c_str()), 0);
  std::string message;
  EXPECT_TRUE(claimRawFile(test::sharedRawFile(), message)) << message;
  EXPECT_FALSE(claimRawFile(scratch.file("raw.jpg"), message));
  EXPECT_NE(message.find("does not have the extension of a camera raw file"), std::string::npos);
  EXPECT_FALSE(claimRawFile(scratch.file("photo.tif"), message));
  EXPECT_NE(message.find("is not a camera raw file"), std::string::npos);
}

// Quotes, '$', blanks and a leading '-' reach dcraw unchanged, and no shell runs them.
TEST(rawDecoder, HostileFileNameIsOneArgument) {
  orxtest::ScratchFolder scratch;
  // If a shell ran this name, $(touch mark) would create "mark" in the scratch folder, which the
  // last check looks for.
  const std::string name = "-H 9 $(touch mark) 'q' \"d\".CR2";
  ASSERT_EQ(symlink(test::sharedRawFile().c_str(), scratch.file(name).c_str()), 0);
  const std::filesystem::path before = std::filesystem::current_path();
  // The relative name is resolved from the scratch folder, so the working directory changes for
  // the one call and is restored before any expectation runs.
  std::filesystem::current_path(scratch.folder());
  std::string message;
  const bool identified = identifyRawFile(name, message);
  std::filesystem::current_path(before);
  EXPECT_TRUE(identified) << message;
  EXPECT_FALSE(std::filesystem::exists(scratch.file("mark")));
}

// The same pixels as dcraw's own TIFF file for the same switches, with its sRGB profile.
TEST(rawDecoder, DecodesTheCameraFileLikeDcraw) {
  orxtest::ScratchFolder scratch;
  RawDecoderOptions options;
  options.cameraWhiteBalance = true;
  options.outputColour = 1;
  RawImage image;
  std::string message;
  ASSERT_TRUE(decodeRawFile(test::sharedRawFile(), options, image, message)) << message;
  EXPECT_EQ(image.width, 3522);
  EXPECT_EQ(image.height, 2348);
  const test::ReferenceImage reference = test::readRgbTiff(test::dcrawTiffFile(
      test::sharedRawFile(), {"-w", "-H", "0", "-o", "1", "-q", "0"}, scratch.folder()));
  ASSERT_EQ(reference.width, 3522);
  // The pixels must equal dcraw's 16-bit samples exactly, with no tolerance.
  EXPECT_TRUE(image.pixels == reference.rgb);
  // The attached output profile is read back with lcms. It must parse and be a matrix-shaper RGB
  // profile.
  Profile profile(cmsOpenProfileFromMem(image.outputProfile.data(),
                                        cmsUInt32Number(image.outputProfile.size())));
  ASSERT_TRUE(profile);
  EXPECT_TRUE(isMatrixShaperRgb(profile.get()));
}

// Worked out from the fixture: neutral white balance and white level 65535 scale nothing,
// so the camera's own colours (-o 0) are the photosite values, 1000 left and 2000 right;
// bilinear interpolation (-q 0) mixes them only in columns 14-16.
TEST(rawDecoder, DecodesASyntheticDng) {
  orxtest::ScratchFolder scratch;
  test::writeSyntheticDng(scratch.file("synthetic.dng"), 1000);
  RawDecoderOptions options;
  options.cameraWhiteBalance = true;
  RawImage image;
  std::string message;
  ASSERT_TRUE(decodeRawFile(scratch.file("synthetic.dng"), options, image, message)) << message;
  ASSERT_EQ(image.width, 32);
  ASSERT_EQ(image.height, 24);
  // With the default output colour, the camera's own, no output profile is attached.
  EXPECT_TRUE(image.outputProfile.empty());
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      // Columns 14 to 16 hold interpolated mixes of both values and are skipped.
      if (x >= 14 && x <= 16) continue;
      const std::uint16_t expected = x < 16 ? 1000 : 2000;
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(image.row(y)[3 * x + c], expected) << x << "," << y << " channel " << c;
    }
}

TEST(rawDecoder, RefusesFilesItCannotDecode) {
  orxtest::ScratchFolder scratch;
  ASSERT_EQ(symlink(test::sharedJpegFile().c_str(), scratch.file("photo.CR2").c_str()), 0);
  // The header survives, so the file is identified; its image data ends early.
  orxtest::writeBytes(scratch.file("truncated.CR2"),
                      orxtest::readBytes(test::sharedRawFile()).substr(0, 3000000));
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {scratch.file("photo.CR2"), "could not be decoded by dcraw."},
      {scratch.file("truncated.CR2"), "could not be decoded by dcraw: Unexpected end of file."},
  };
  for (const Case& c : cases) {
    RawImage image;
    std::string message;
    // A failed decode leaves no pixels, and the message is exactly the quoted path followed by the
    // reason.
    EXPECT_FALSE(decodeRawFile(c.path, RawDecoderOptions(), image, message)) << c.path;
    EXPECT_EQ(message, "\"" + c.path + "\" " + c.reason);
    EXPECT_TRUE(image.pixels.empty());
  }
}

TEST(rawDecoder, MissingDecoderIsReported) {
  // For the scope of this test PATH names a folder that does not exist, so the program cannot be
  // found.
  const orxtest::ScopedEnvironment path("PATH", "/nonexistent");
  std::string message;
  const bool identified = identifyRawFile(test::sharedRawFile(), message);
  EXPECT_FALSE(identified);
  EXPECT_NE(message.find("\"dcraw\" could not be started (No such file or directory)"),
            std::string::npos)
      << message;
}

// The camera's preview is the 1728 x 1152 JPEG that dcraw -i -v reports for this file.
TEST(rawDecoder, ExtractsTheEmbeddedPreview) {
  RawThumbnail thumbnail;
  std::string message;
  ASSERT_TRUE(extractRawThumbnail(test::sharedRawFile(), thumbnail, message)) << message;
  EXPECT_STREQ(thumbnail.extension, ".jpg");
  const test::JpegSize size = test::jpegSize(thumbnail.bytes);
  EXPECT_EQ(size.width, 1728);
  EXPECT_EQ(size.height, 1152);
  // At least two bytes must exist before the last two are read; 0xFF 0xD9 ends a JPEG stream.
  ASSERT_GE(thumbnail.bytes.size(), 2u);
  EXPECT_EQ(thumbnail.bytes[thumbnail.bytes.size() - 2], 0xFF);
  EXPECT_EQ(thumbnail.bytes.back(), 0xD9);  // the end-of-image marker: nothing was cut

  orxtest::ScratchFolder scratch;
  // Extracting into a folder writes the preview under the raw file's base name with ".thumb.jpg",
  // byte for byte what extractRawThumbnail returned.
  EXPECT_TRUE(runRawDecoder(scratch.folder(), test::sharedRawFile(),
                            inMode(RawDecoderMode::extractThumbnail), message))
      << message;
  EXPECT_EQ(orxtest::readBytes<IccBytes>(scratch.file("IMG_5952.thumb.jpg")), thumbnail.bytes);

  test::writeSyntheticDng(scratch.file("synthetic.dng"), 1000);
  // The synthetic DNG has no embedded preview, and the message quotes its path.
  EXPECT_FALSE(extractRawThumbnail(scratch.file("synthetic.dng"), thumbnail, message));
  EXPECT_EQ(message, "No embedded preview could be extracted from \"" +
                         scratch.file("synthetic.dng") + "\".");
  // A missing output folder is refused with the full name of the file the preview would have been
  // written to.
  EXPECT_FALSE(runRawDecoder("/nonexistent-folder", test::sharedRawFile(),
                             inMode(RawDecoderMode::extractThumbnail), message));
  EXPECT_NE(message.find("Can't write to \"/nonexistent-folder/IMG_5952.thumb.jpg\": its "
                         "folder does not exist."),
            std::string::npos)
      << message;
}

TEST(rawDecoder, PreviewFileNames) {
  struct Case {
    const char *directory, *input, *extension, *expected;
  };
  // The name is the input's base name with only its last extension replaced by ".thumb" plus the
  // given extension. A trailing '/' on the folder does not add a second one.
  const Case cases[] = {
      {"/cache", "/photos/IMG_1.CR2", ".jpg", "/cache/IMG_1.thumb.jpg"},
      {"/cache", "/photos/IMG_1.tar.nef", ".ppm", "/cache/IMG_1.tar.thumb.ppm"},
      {"/cache", "/photos.d/IMG_1", ".jpg", "/cache/IMG_1.thumb.jpg"},  // dot of the folder
      {"/cache/", "IMG_1.CR2", ".pgm", "/cache/IMG_1.thumb.pgm"},       // no '/': whole name
  };
  for (const Case& c : cases)
    EXPECT_EQ(rawThumbnailFileName(c.directory, c.input, c.extension), c.expected) << c.input;
}

// Identification, decode and preview extraction from three threads at once.
TEST(rawDecoder, CallsFromSeveralThreads) {
  orxtest::ScratchFolder scratch;
  test::writeSyntheticDng(scratch.file("synthetic.dng"), 1000);
  bool identified = false, decoded = false, extracted = false;
  std::string m1, m2, m3;
  RawImage image;
  RawThumbnail thumbnail;
  // Each thread writes only its own result, message and output. join orders those writes before
  // the checks read them.
  std::thread a([&] { identified = identifyRawFile(test::sharedRawFile(), m1); });
  std::thread b([&] {
    decoded = decodeRawFile(scratch.file("synthetic.dng"), RawDecoderOptions(), image, m2);
  });
  std::thread c([&] { extracted = extractRawThumbnail(test::sharedRawFile(), thumbnail, m3); });
  a.join();
  b.join();
  c.join();
  EXPECT_TRUE(identified) << m1;
  EXPECT_TRUE(decoded) << m2;
  // The decode gives the synthetic DNG's 32 columns, and the preview gives the camera's 1728.
  EXPECT_EQ(image.width, 32);
  EXPECT_TRUE(extracted) << m3;
  EXPECT_EQ(test::jpegSize(thumbnail.bytes).width, 1728);
}

}  // namespace
}  // namespace orx
