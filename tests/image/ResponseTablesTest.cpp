/*
 * Checks the response tables, three channel tables holding one float per 16-bit level. They can be
 * filled from an ICC profile's input tone curves, set to the identity, or read from a .trc file of
 * encoded records, and they stay as they were when a source gives nothing. The reader tests write
 * files with encodeTrcRecord and expect readTrcFile to fill all three tables alike. On any
 * refusal, readTrcFile must leave the tables untouched and put the quoted path and a reason in the
 * warning. The exposure tests read log2 of the green table at two response limits.
 */
#include "image/colour/ResponseTables.h"

#include "tests/image/colourFixture.h"
#include "tests/image/imageTestFixture.h"
#include "image/colour/iccProfiles.h"
#include "image/colour/trcFormat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Copies one channel table into a vector so EXPECT_EQ can compare whole tables at once.
std::vector<float> copyOf(const float* table) {
  return std::vector<float>(table, table + orx::ResponseTables::entries);
}

// Encodes each response as one trcRecordSize-byte record in order, so n responses give n *
// trcRecordSize bytes; the full set gives a file of the accepted length, one response fewer gives
// a short file.
void writeTrcFile(const std::string& path, const std::vector<float>& responses) {
  std::vector<unsigned char> bytes(responses.size() * orx::trcRecordSize);
  for (std::size_t i = 0; i < responses.size(); ++i)
    orx::encodeTrcRecord(responses[i], &bytes[i * orx::trcRecordSize]);
  orxtest::writeBytes(path, bytes);
}

// A response that is not the identity: 65535 * (i / 65535)^2, with a non-zero first entry.
std::vector<float> squareResponse() {
  std::vector<float> r(orx::ResponseTables::entries);
  // Entry 32768 holds 32768^2 / 65535 = 16384.25 and entry 65535 holds 65535, so every value but
  // the first lies within full scale.
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = float(double(i) * double(i) / 65535.0);
  // A non-zero first entry lets the round trip show that the reader stores 0 there whatever the
  // file holds.
  r[0] = 123.0f;
  return r;
}

}  // namespace

TEST(ResponseTables, FromTheSrgbProfileHoldTheSrgbDecoding) {
  orx::ResponseTables tables;
  // transformInputCurves pulls the profile's input tone curves, and setProfileResponse samples
  // them into each channel table.
  orx::setProfileResponse(tables, orx::transformInputCurves(orx::createSrgbProfile().get()));
  // sRGB decoding of 0.5: ((0.5 + 0.055) / 1.055)^2.4 = 0.214041, times 65535 = 14027.2.
  EXPECT_NEAR(tables[1][32768], 14027.2, 14027.2 * 0.005);
  // sRGB has one curve for all channels, so the three tables must match and run from 0 to 65535
  // without ever falling.
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(tables[c][0], 0.0f);
    EXPECT_EQ(tables[c][65535], 65535.0f);
    EXPECT_EQ(copyOf(tables[c]), copyOf(tables[1]));
  }
  for (std::size_t i = 1; i < orx::ResponseTables::entries; ++i)
    ASSERT_LE(tables[1][i - 1], tables[1][i]) << i;
}

TEST(ResponseTables, LinearChoiceAndLinearProfilesGiveTheIdentity) {
  orx::ResponseTables tables;
  orx::setLinearResponse(tables);
  for (int c = 0; c < 3; ++c)
    for (std::size_t i = 0; i < orx::ResponseTables::entries; ++i)
      ASSERT_EQ(tables[c][i], float(i)) << c << " " << i;

  // A linear profile's tables may differ from the identity by up to one unit, while
  // setLinearResponse above must give it exactly.
  orx::ResponseTables fromProfile;
  orx::setProfileResponse(fromProfile,
                          orx::transformInputCurves(orx::createLinearProPhotoProfile().get()));
  for (std::size_t i = 0; i < orx::ResponseTables::entries; ++i)
    ASSERT_NEAR(fromProfile[2][i], float(i), 1.0f) << i;
}

TEST(ResponseTables, AProfileWithoutToneCurvesLeavesTheTablesAlone) {
  orx::ResponseTables tables;
  orx::setLinearResponse(tables);
  const orx::Profile lut = orx::test::createLutProfile(cmsSigRgbData, 3);
  const orx::ToneCurves curves = orx::transformInputCurves(lut.get());
  // A lookup-table profile yields only empty curves, and setProfileResponse must then keep the
  // identity set just before.
  for (const auto& curve : curves) EXPECT_FALSE(curve);
  orx::setProfileResponse(tables, curves);
  EXPECT_EQ(tables[0][1000], 1000.0f);
}

// The format's own examples: a record of bare mask bytes holds x = 0, the darkest
// response; the masked bytes of the double 1.0 (little-endian 00 .. 00 F0 3F) hold full scale.
TEST(TrcFormat, RecordsHoldFractionsOfFullScale) {
  unsigned char record[orx::trcRecordSize];
  for (auto& b : record) b = orx::trcMask;
  EXPECT_EQ(orx::decodeTrcRecord(record), 0.0);
  record[6] = 0xF0 ^ orx::trcMask;
  record[7] = 0x3F ^ orx::trcMask;
  EXPECT_DOUBLE_EQ(orx::decodeTrcRecord(record), 65535.0);
  // This is the one length the reader accepts, the number its warnings quote as 524,288.
  EXPECT_EQ(orx::trcFileSize, 524288u);
}

TEST(ReadTrcFile, RoundTripFillsThreeEqualTablesWithZeroFirst) {
  orxtest::ScratchFolder dir;
  const std::vector<float> written = squareResponse();
  writeTrcFile(dir.file("camera.trc"), written);

  orx::ResponseTables tables;
  std::string warning = "stale";
  // The warning starts non-empty so the test shows that a successful read clears it.
  ASSERT_TRUE(orx::readTrcFile(dir.file("camera.trc"), tables, warning));
  EXPECT_EQ(warning, "");
  std::vector<float> expected = written;
  // Whatever the file's first record holds, the reader stores 0 in entry 0 of each table.
  expected[0] = 0.0f;
  for (int c = 0; c < 3; ++c) EXPECT_EQ(copyOf(tables[c]), expected) << c;
}

TEST(ReadTrcFile, RefusesFilesThatAreNotResponseCurves) {
  orxtest::ScratchFolder dir;
  const std::vector<float> full = squareResponse();
  writeTrcFile(dir.file("short.trc"), std::vector<float>(full.begin(), full.end() - 1));
  // One byte too many, all mask bytes that decode to 0, so only the length is wrong.
  std::vector<unsigned char> longer(orx::trcFileSize + 1, orx::trcMask);
  orxtest::writeBytes(dir.file("long.trc"), longer);
  // An empty byte buffer makes a file of length zero.
  orxtest::writeBytes(dir.file("empty.trc"), orx::IccBytes());

  // Files of the right length whose records are no responses: one bad record is enough.
  const struct {
    const char* name;
    std::size_t record;
    float value;
  } bad[] = {{"nan.trc", 0, NAN},
             {"infinite.trc", 40000, INFINITY},
             {"negative.trc", 7, -1.0f},
             {"above.trc", 65535, 65535.0f * 1.5f}};
  // Each bad file is the good response with one record replaced, so a refusal can come only from
  // that one value.
  for (const auto& b : bad) {
    std::vector<float> responses = full;
    responses[b.record] = b.value;
    writeTrcFile(dir.file(b.name), responses);
  }

  // A named pipe would keep the reader waiting, a device feed it for ever.
  alarm(120);  // a read that hangs fails here rather than at the suite's limit
  ASSERT_EQ(mkfifo(dir.file("pipe.trc").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/zero", dir.file("zero.trc").c_str()), 0);
  const struct {
    const char* name;
    const char* says;
  } cases[] = {{"short.trc", "524,288"},  {"long.trc", "524,288"},
               {"empty.trc", "524,288"},  {"nan.trc", "from 0 to 1 of full scale"},
               {"infinite.trc", "from 0 to 1"}, {"negative.trc", "from 0 to 1"},
               {"above.trc", "from 0 to 1"}, {"pipe.trc", "named pipe, not a file"},
               {"zero.trc", "device, not a file"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    orx::ResponseTables tables;
    // The tables start as the identity so the check below shows that a refused file changes
    // nothing.
    orx::setLinearResponse(tables);
    std::string warning;
    EXPECT_FALSE(orx::readTrcFile(dir.file(c.name), tables, warning));
    // The warning must quote the full path and give the reason listed for the case.
    EXPECT_NE(warning.find("\"" + dir.file(c.name) + "\""), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(tables[ch][5000], 5000.0f);
  }
  alarm(0);

  // A file that has gone is skipped without a word.
  orx::ResponseTables tables;
  std::string warning;
  // A missing file fails the call but leaves the warning empty.
  EXPECT_FALSE(orx::readTrcFile(dir.file("gone.trc"), tables, warning));
  EXPECT_EQ(warning, "");
}

TEST(ExposureRange, Log2OfTheGreenTableAtTheResponseLimits) {
  orx::ResponseTables linear;
  orx::setLinearResponse(linear);
  orx::ResponseTables srgb;
  orx::setProfileResponse(srgb, orx::transformInputCurves(orx::createSrgbProfile().get()));
  // Default-constructed tables serve as the all-zero case.
  const orx::ResponseTables zero;
  const double floor = std::log2(1.0 / 65535.0);  // -15.99998

  struct Case {
    const char* name;
    const orx::ResponseTables& tables;
    double minResponse, maxResponse;
    double minimum, maximum;
  } cases[] = {
      // 0.01 * 65535 = 655.35 -> entry 655; 0.9 * 65535 = 58981.5 -> entry 58981.
      {"linear", linear, 0.01, 0.9, std::log2(655.0), std::log2(58981.0)},
      {"linear full range", linear, 0.0, 1.0, floor, std::log2(65535.0)},
      {"sRGB curve starting at 0", srgb, 0.0, 1.0, floor, std::log2(65535.0)},
      {"all zero", zero, 0.5, 0.9, floor, floor},
      // Levels outside 0..1 (above 1 used to wrap to entry 0) and NaN read the nearer end.
      {"out of range", linear, -0.5, 1.5, floor, std::log2(65535.0)},
      {"not a number", linear, std::nan(""), std::nan(""), floor, floor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // exposureRange looks up the entry each response fraction of 65535 falls on, truncating, and
    // returns log2 of its value. A value of 0 reads as the floor, fractions outside 0..1 read the
    // nearer end, and NaN reads the floor at both ends.
    const orx::ExposureRange range = orx::exposureRange(c.tables[1], c.minResponse, c.maxResponse);
    EXPECT_NEAR(range.minimum, c.minimum, 1e-6);
    EXPECT_NEAR(range.maximum, c.maximum, 1e-6);
  }
}
