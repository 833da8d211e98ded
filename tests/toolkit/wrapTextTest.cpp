// Long message texts broken into lines that fit, and the toolkit's message box that names a
// deep path staying on the screen.
#include "toolkit/wrapText.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/DisplayFixture.h"
#include "toolkit/Dialogs.h"

namespace {

// One unit per character: a UTF-8 continuation byte adds nothing.
double characters(const std::string& text) {
  double n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

TEST(WrapText, LinesBreakAfterABlankOrSlashOnlyWhereTheyDoNotFit) {
  const struct {
    const char* name;
    const char* text;
    const char* wrapped;  // at 10 characters
  } cases[] = {
      {"fits", "short text", "short text"},
      {"blanks", "one two three four", "one two\nthree four"},
      {"path", "/home/user/pictures/x.tif", "/home/\nuser/\npictures/\nx.tif"},
      {"no break", "abcdefghijklmnop", "abcdefghij\nklmnop"},
      {"long word inside", "x abcdefghijklmno y", "x\nabcdefghij\nklmno y"},
      {"line feeds kept", "ab\ncd efgh ijkl mn\n", "ab\ncd efgh\nijkl mn\n"},
      {"whole characters", "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4"
                           "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4",
       "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4\n"
       "\xC3\xA4\xC3\xA4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(orx::wrapToWidth(c.text, 10, characters), c.wrapped);
  }
}

// Notes the width of the message box once it is up, and closes it with Return.
void closeWhenUp(void* width) {
  Fl_Window* box = Fl::modal();
  if (!box || !box->visible()) {
    Fl::repeat_timeout(0.02, closeWhenUp, width);
    return;
  }
  *static_cast<int*>(width) = box->w();
  xvfb::pressKey(box, FL_Enter);
  if (box->shown()) box->hide();
}

// The box grows to its longest line; with the text wrapped it stays inside the screen.
TEST(WrapText, AMessageBoxNamingADeepPathFitsTheScreen) {
  xvfb::initToolkit();
  std::string deep = "/home/photographer";
  while (deep.size() < 400) deep += "/holiday_pictures_of_the_summer";
  const std::string texts[] = {
      "Can't write to \"" + deep + "/out.tif\": its folder does not exist.",
      deep + "_without_any_blank_or_slash_after_this_point_at_all_so_that_it_has_to_be_cut",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    int boxWidth = 0;
    Fl::add_timeout(0.02, closeWhenUp, &boxWidth);
    orx::alert(text);
    EXPECT_GT(boxWidth, 300);
    EXPECT_LE(boxWidth, Fl::w());
  }
}

}  // namespace
