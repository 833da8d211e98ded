// A label line fitted to a width: a long line keeps its start and its end around an
// ellipsis, and the cut never splits a character, an escape or a doubled '@'.
#include "toolkit/labelText.h"

#include <FL/Enumerations.H>
#include <gtest/gtest.h>

#include <string>

#include "base/shownText.h"
#include "tests/toolkit/DisplayFixture.h"

#include <FL/fl_draw.H>  // last: it brings the X headers, whose names are macros

namespace {

const std::string ellipsis = "\u2026";

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

// The label as the toolkit draws it, "@@" as one '@'; a lone '@', which the toolkit would
// read as a symbol's mark, fails the test.
std::string drawn(const std::string& label) {
  std::string text;
  for (std::size_t i = 0; i < label.size(); ++i) {
    text += label[i];
    if (label[i] != '@') continue;
    EXPECT_TRUE(i + 1 < label.size() && label[i + 1] == '@') << "a lone '@' in " << label;
    ++i;
  }
  return text;
}

}  // namespace

TEST(LabelText, ALineThatFitsComesBackAsLabelTextShowsItOnOneLine) {
  xvfb::initToolkit();
  fl_font(FL_HELVETICA, 10);
  EXPECT_EQ(orx::fittedLabelLine("Saved \"a@b.tif\".", 300), "Saved \"a@@b.tif\".");
  EXPECT_EQ(orx::fittedLabelLine("two\nlines", 300), "two\\nlines");
  EXPECT_EQ(orx::fittedLabelLine("", 300), "");
}

// Texts of one kind of piece each, so that a cut inside a piece shows as a length that is
// no multiple of the piece's: its shown form and its length there.
TEST(LabelText, ALongLineKeepsItsEndsAndCutsBetweenWholePieces) {
  xvfb::initToolkit();
  fl_font(FL_HELVETICA, 10);
  const struct {
    const char* name;
    std::string text;
    std::size_t piece;  // bytes of one piece in the shown text
  } cases[] = {
      {"letters", repeated("x", 200), 1},
      {"'@', doubled in the label", repeated("@", 200), 1},
      {"control characters, shown as \\x1B", repeated("\x1B", 100), 4},
      {"C1 controls, shown as \\u0085", repeated("\xC2\x85", 100), 6},
      {"line breaks, shown as \\n", repeated("\n", 150), 2},
      {"two-byte characters", repeated("\xC3\xA9", 200), 2},
      {"four-byte characters", repeated("\xF0\x9F\x98\x80", 100), 4},
      {"bytes that are no UTF-8, shown as U+FFFD", repeated("\xFF", 150), 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shown = orx::shownText(c.text);
    for (int width : {30, 101, 328}) {
      SCOPED_TRACE(width);
      const std::string line = drawn(orx::fittedLabelLine(c.text, width));
      EXPECT_LE(fl_width(line.c_str()), width);
      const std::size_t cut = line.find(ellipsis);
      ASSERT_NE(cut, std::string::npos) << line;
      const std::string head = line.substr(0, cut), tail = line.substr(cut + ellipsis.size());
      EXPECT_EQ(shown.compare(0, head.size(), head), 0) << line;
      EXPECT_EQ(shown.compare(shown.size() - tail.size(), tail.size(), tail), 0) << line;
      EXPECT_EQ(head.size() % c.piece, 0u) << line;
      EXPECT_EQ(tail.size() % c.piece, 0u) << line;
      // The end first, then both sides alike: the end holds as many pieces as the start,
      // or one more.
      EXPECT_GE(tail.size(), head.size()) << line;
      EXPECT_LE(tail.size(), head.size() + c.piece) << line;
      // Room for at most one piece is left.
      EXPECT_GT(fl_width((line + shown.substr(head.size(), c.piece)).c_str()), width) << line;
    }
  }
}
