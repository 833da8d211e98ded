#include "image/codecs/jpegStructure.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

bool reachesEnd(const std::string& bytes) {
  std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  const bool result = orx::jpegReachesEnd(f);
  std::fclose(f);
  return result;
}

// SOI; an APP1 segment whose payload holds an end-of-image marker of an embedded thumbnail;
// SOS with entropy data holding a stuffed 0xFF00 and a restart marker; a second scan after a
// DHT segment; EOI.
const std::string sample = std::string(
    "\xFF\xD8"
    "\xFF\xE1\x00\x06\xFF\xD9\x12\x34"
    "\xFF\xDA\x00\x04\x01\x02"
    "\x11\xFF\x00\x22\xFF\xD3\x33"
    "\xFF\xC4\x00\x03\x00"
    "\xFF\xDA\x00\x03\x07"
    "\x44\xFF\xFF\x00"
    "\xFF\xD9",
    40);

}  // namespace

TEST(JpegStructure, AWholeFileReachesItsEndMarker) {
  EXPECT_TRUE(reachesEnd(sample));
  EXPECT_TRUE(reachesEnd(sample + "trailing bytes after the image"));
  // Junk between segments is passed over, as libjpeg does with a warning.
  std::string junk = sample;
  junk.insert(8 + 2, "\x01\x02\x03");
  EXPECT_TRUE(reachesEnd(junk));
}

TEST(JpegStructure, EveryCutBeforeTheEndMarkerIsFound) {
  for (std::size_t cut = 0; cut < sample.size() - 1; ++cut)
    EXPECT_FALSE(reachesEnd(sample.substr(0, cut))) << "cut at " << cut;
}

TEST(JpegStructure, FilesThatAreNoJpegAreRefused) {
  EXPECT_FALSE(reachesEnd("\x89PNG\r\n\x1a\n"));
  EXPECT_FALSE(reachesEnd(std::string("\xFF\xD8\xFF\xE0\x00\x01", 6)));  // length below 2
}
