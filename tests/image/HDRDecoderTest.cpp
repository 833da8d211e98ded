/*
 * Tests the Radiance RGBE decoder by writing small files into a scratch folder, decoding them with
 * init and then readAllSamples, and checking the floats, the reported size and types, or the error
 * text. A refusal is expected as a std::runtime_error whose message names the file. decodeFailure
 * turns that refusal into a string, so the failure tests are tables of content and expected
 * phrase. A real file is compared with vigra's own HDR reader, then cut short and byte-flipped to
 * show that the decoder refuses damaged data instead of reading past it.
 */
#include "image/codecs/HDRDecoder.h"

#include "tests/image/imageTestFixture.h"

#include <gtest/gtest.h>
#include <vigra/codec.hxx>

#include <string>
#include <vector>

namespace {

using orxtest::ScratchFolder;

// The blank line ends the header: without it the decoder reports that the header has no end. Each
// test appends a resolution line and then the pixel bytes.
const std::string header = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n";

// Values above 127 wrap through char, so 0x88 still lands in the file as that single byte.
std::string bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += char(v);
  return s;
}

// init must run before any samples are read; init is also where header errors are thrown.
std::vector<double> decode(const std::string& fileName) {
  orx::HDRDecoder dec;
  dec.init(fileName);
  return orxtest::readAllSamples(dec);
}

// The message of decoding `content`, or "" when it decodes.
std::string decodeFailure(const ScratchFolder& scratch, const std::string& content) {
  const std::string file = scratch.file("x.hdr");
  orxtest::writeBytes(file, content);
  try {
    decode(file);
  } catch (const std::runtime_error& e) {
    // This check runs for every refusal, so each table case also requires the file's path in the
    // message.
    EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    return e.what();
  }
  // An empty result means the file decoded. An exception other than std::runtime_error is not
  // caught here and fails the test.
  return "";
}

}  // namespace

// A sample is mantissa x 2^(exponent - 136): (128, 64, 32, 129) is (1, 0.5, 0.25);
// (255, 1, 2, 140) is (4080, 16, 32); (10, 20, 30, 136) is (10, 20, 30).
TEST(HDRDecoder, FlatScanLinesAndOldRunsReadAsFloats) {
  ScratchFolder scratch;
  const std::string file = scratch.file("flat.hdr");
  // Width 3, height 2. The last four bytes are expected to yield two more copies of (10, 20, 30),
  // filling the second row.
  orxtest::writeBytes(file, header + "-Y 2 +X 3\n" +
                                bytes({128, 64, 32, 129, 0, 0, 0, 0, 255, 1, 2, 140,  //
                                       10, 20, 30, 136, 1, 1, 1, 2}));
  orx::HDRDecoder dec;
  dec.init(file);
  EXPECT_EQ(dec.getFileType(), "HDR");
  EXPECT_EQ(dec.getPixelType(), "FLOAT");
  EXPECT_EQ(dec.getWidth(), 3u);
  EXPECT_EQ(dec.getHeight(), 2u);
  EXPECT_EQ(dec.getNumBands(), 3u);
  EXPECT_EQ(orxtest::readAllSamples(dec),
            (std::vector<double>{1, 0.5, 0.25, 0, 0, 0, 4080, 16, 32,  //
                                 10, 20, 30, 10, 20, 30, 10, 20, 30}));
}

// Components one after another: R a run of 8 x 64, G the literals 0..7, B a run of four 1 and
// four literal 9, the exponent a run of 8 x 137, so every value is twice its mantissa.
TEST(HDRDecoder, RunLengthScanLinesReadAsFloats) {
  ScratchFolder scratch;
  const std::string file = scratch.file("rle.hdr");
  // The resolution line ends in \r\n, so that line ending must be accepted too. The four bytes 2,
  // 2, 0, 8 open a run-length scan line whose width must equal the header's 8, as the wrong-width
  // case below shows.
  orxtest::writeBytes(file, header + "-Y 1 +X 8\r\n" +
                                bytes({2, 2, 0, 8, 0x88, 64, 8, 0, 1, 2, 3, 4, 5, 6, 7, 0x84, 1,
                                       4, 9, 9, 9, 9, 0x88, 137}));
  const std::vector<double> s = decode(file);
  for (int x = 0; x < 8; ++x) {
    // Red is the run of 64, doubled by exponent 137 to give 128.
    EXPECT_EQ(s[3 * x], 128);
    EXPECT_EQ(s[3 * x + 1], 2 * x);
    EXPECT_EQ(s[3 * x + 2], x < 4 ? 2 : 18);
  }
}

// The comparison uses exact equality, so every decoded sample must match vigra's bit for bit.
TEST(HDRDecoder, RealFileMatchesVigrasOwnReader) {
  const std::string file = orxtest::testData("hdr/venice_sunset_1k.hdr");
  std::unique_ptr<vigra::Decoder> reference = vigra::getDecoder(file, "HDR");
  const std::vector<double> expected = orxtest::readAllSamples(*reference);
  orx::HDRDecoder dec;
  dec.init(file);
  EXPECT_EQ(dec.getWidth(), 1024u);
  EXPECT_EQ(dec.getHeight(), 512u);
  EXPECT_EQ(orxtest::readAllSamples(dec), expected);
}

TEST(HDRDecoder, MalformedHeadersAreRefusedWithAReason) {
  ScratchFolder scratch;
  const std::string pixel = bytes({128, 128, 128, 129});
  const struct {
    std::string content;
    const char* reason;
  } cases[] = {
      {"P6\n3 1\n255\n", "is not a Radiance RGBE image"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n", "the Radiance header has no end"},
      {"#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n" + pixel, "not in the RGBE format"},
      {header + "+X 1 -Y 1\n" + pixel, "top to bottom, left to right"},
      {header + "-Y 1 X 1\n" + pixel, "top to bottom, left to right"},
      {header + "-Y 0 +X 1\n", "invalid image size"},
      {header + "-Y 1 +X -4\n", "invalid image size"},
      {"#?" + std::string(70000, 'a') + "\n", "its header is not text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Each reason is matched as a substring of the message, after decodeFailure has checked that
    // the message names the file.
    EXPECT_NE(decodeFailure(scratch, c.content).find(c.reason), std::string::npos);
  }
}

TEST(HDRDecoder, DamagedScanLinesAreRefused) {
  ScratchFolder scratch;
  // This prefix opens an 8-wide run-length scan line. The cases after it break the data that
  // should follow.
  const std::string start = header + "-Y 1 +X 8\n" + bytes({2, 2, 0, 8});
  const struct {
    std::string content;
    const char* reason;
  } cases[] = {
      {start + bytes({0x89, 1}), "not encoded correctly"},           // run past the row's end
      {start + bytes({0}), "not encoded correctly"},                 // empty literal
      {header + "-Y 1 +X 8\n" + bytes({2, 2, 0, 9}), "not encoded correctly"},  // wrong width
      {header + "-Y 1 +X 2\n" + bytes({1, 1, 1, 1}), "not encoded correctly"},  // repeat of nothing
      {header + "-Y 1 +X 2\n" + bytes({5, 5, 5, 130, 1, 1, 1, 2}), "not encoded correctly"},
      {start + bytes({0x88, 1, 0x88}), "is truncated"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_NE(decodeFailure(scratch, c.content).find(c.reason), std::string::npos);
  }
}

// Every cut of the real file is refused (the file has no trailing bytes), and byte flips either
// are refused or read as other pixels: the reader never runs on past its data.
TEST(HDRDecoder, CutsAndFlipsOfARealFileNeverReadGarbage) {
  ScratchFolder scratch;
  const std::string original = orxtest::readBytes(orxtest::testData("hdr/venice_sunset_1k.hdr"));
  // A cut at 0 writes an empty file. The largest cut drops only the last byte.
  for (std::size_t cut : {std::size_t(0), std::size_t(2), std::size_t(20), std::size_t(60),
                          std::size_t(100), original.size() / 3, original.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_NE(decodeFailure(scratch, original.substr(0, cut)), "");
  }
  for (std::size_t at = 40; at < original.size(); at += original.size() / 23) {
    std::string flipped = original;
    // Eight bytes from each position are inverted. The result is ignored: these cases only need
    // the decode to finish or throw a runtime_error that names the file.
    for (std::size_t i = at; i < at + 8 && i < flipped.size(); ++i) flipped[i] = char(~flipped[i]);
    decodeFailure(scratch, flipped);
  }
}
