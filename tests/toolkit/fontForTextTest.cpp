// The font chosen for a text: the widgets' own for Latin names, a face with the glyphs for a
// Chinese or Japanese file name, as fontconfig's own listing names them.
#include "toolkit/fontForText.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// The families that fc-list says have the characters `charset` (hex code points).
std::string familiesWith(const std::string& charset) {
  const std::string command = "fc-list ':charset=" + charset + "' family";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) out.append(buffer.data(), n);
  return out;
}

TEST(FontForText, LatinNamesKeepTheWidgetsFontAndCjkNamesGetAFaceWithTheGlyphs) {
  EXPECT_EQ(orx::fontForText("window_ev0.jpg", FL_HELVETICA), FL_HELVETICA);
  EXPECT_EQ(orx::fontForText("", FL_COURIER), FL_COURIER);
  EXPECT_EQ(orx::fontForText("Schloß_été.tif", FL_HELVETICA), FL_HELVETICA);

  // 東 U+6771, 京 U+4EAC, 夜 U+591C
  const std::string families = familiesWith("6771 4eac 591c");
  ASSERT_FALSE(families.empty()) << "no font with CJK glyphs is installed (tools/install-deps.sh)";
  const Fl_Font font = orx::fontForText("東京の夜_ev0.jpg", FL_HELVETICA);
  ASSERT_NE(font, FL_HELVETICA);
  const std::string family = Fl::get_font(font) + 1;  // after the toolkit's style mark
  EXPECT_NE(families.find(family), std::string::npos) << family << " not in\n" << families;
  // One slot per face, whichever text or base asked for it.
  EXPECT_EQ(orx::fontForText("京", FL_HELVETICA), font);
}

}  // namespace
