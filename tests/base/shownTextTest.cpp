// User data as the program's texts show it.
#include "base/shownText.h"

#include <gtest/gtest.h>

#include <string>

// Runs each byte string through orx::shownText and compares the result with the expected text.
// Invalid UTF-8 becomes one replacement character per offending byte, so the cut sequence E5 86
// gives two and the four-byte value above U+10FFFF gives four.
TEST(ShownText, ControlCharactersAreEscapedAndBytesThatAreNoUtf8BecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";
  const struct {
    const char* label;
    // Cases that hold a NUL build their bytes with an explicit length, as the eight-byte control
    // case does; a literal alone would end the string at the NUL.
    std::string bytes, shown;
  } cases[] = {
      {"plain", "/tmp/nothere@x y.jpg", "/tmp/nothere@x y.jpg"},
      {"percent codes", "%d%f%e%c%%.jpg", "%d%f%e%c%%.jpg"},
      {"UTF-8 of two to four bytes", "\xC3\xA9t\xC3\xA9 \xE5\x86\x99 \xF0\x9F\x93\xB7",
       "\xC3\xA9t\xC3\xA9 \xE5\x86\x99 \xF0\x9F\x93\xB7"},
      {"line breaks and tab", "a\nb\r\tc", "a\\nb\\r\\tc"},
      {"other C0, DEL and NUL", std::string("a\x1B[1m\x7F\0z", 8), "a\\x1B[1m\\x7F\\x00z"},
      {"C1 control", "a\xC2\x85z", "a\\u0085z"},
      {"no-break space stays", "a\xC2\xA0z", "a\xC2\xA0z"},
      // Latin-1 "été": each byte alone.
      {"Latin-1", "\xE9t\xE9.jpg", replacement + "t" + replacement + ".jpg"},
      {"cut sequence at the end", "a\xE5\x86", "a" + replacement + replacement},
      {"overlong slash", "\xC0\xAF", replacement + replacement},
      {"surrogate", "\xED\xA0\x80", replacement + replacement + replacement},
      {"above U+10FFFF", "\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},
      {"stray continuation", "\x80x", replacement + "x"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(orx::shownText(c.bytes), c.shown) << c.label;
}
