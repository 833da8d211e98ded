// The paths of a drop's text.
#include "base/droppedPaths.h"

#include <gtest/gtest.h>

using namespace orx;

TEST(DroppedPaths, DroppedTextBecomesOnePathPerLine) {
  const std::string longLine(1024, 'x');
  const struct {
    std::string text;
    std::vector<std::string> paths;
    std::size_t skipped;
  } cases[] = {
      {"file:///tmp/a%20b.jpg\r\nfile:///tmp/c.jpg\r\n", {"/tmp/a b.jpg", "/tmp/c.jpg"}, 0},
      {"file://localhost/tmp/%C3%A9t%C3%A9.jpg", {"/tmp/\xC3\xA9t\xC3\xA9.jpg"}, 0},
      {"file:///tmp/100%.jpg\n", {"/tmp/100%.jpg"}, 0},
      // Backslashes are ordinary characters of Linux names, also inside URIs.
      {"/tmp/back\\slash.jpg\nfile:///tmp/a%5Cb.jpg\nfile:///tmp/c\\d.jpg",
       {"/tmp/back\\slash.jpg", "/tmp/a\\b.jpg", "/tmp/c\\d.jpg"}, 0},
      // A NUL would cut the name short, a line break make it two lines in a list of names,
      // another host's path is not ours: all left out, and reported.
      {"file:///tmp/plain.jpg%00.txt\nfile://otherhost/tmp/c.jpg\n/tmp/d.jpg", {"/tmp/d.jpg"}, 2},
      {"file:///tmp/a%0A.jpg\nfile:///tmp/b%0d.jpg\nfile:///tmp/c%0D%0A.jpg\n/tmp/e.jpg",
       {"/tmp/e.jpg"}, 3},
      // A line too long is skipped and reported; the paths after it still count.
      {"/tmp/a.jpg\n" + longLine + "\n/tmp/b.jpg", {"/tmp/a.jpg", "/tmp/b.jpg"}, 1},
      {"/tmp/" + std::string(1018, 'y'), {"/tmp/" + std::string(1018, 'y')}, 0},
      {"", {}, 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> skipped;
    EXPECT_EQ(droppedPaths(c.text, &skipped), c.paths) << c.text.substr(0, 80);
    EXPECT_EQ(skipped.size(), c.skipped) << c.text.substr(0, 80);
  }
}

// The alert names each item left out on a line of its own, a line break inside a name shown
// as "\n": the alert's lines are the items.
TEST(DroppedPaths, ItemsLeftOutAreNamedOneALineAndEscaped) {
  std::vector<std::string> skipped;
  droppedPaths("file:///tmp/a%0Ab.jpg\nfile://otherhost/tmp/c.jpg\nfile:///tmp/d.jpg", &skipped);
  skipped.push_back("/tmp/\xE9t\xE9@x");
  EXPECT_EQ(droppedItemsLeftOut(skipped),
            "These dropped items are no image files and were left out:\n"
            "/tmp/a\\nb.jpg\n"
            "file://otherhost/tmp/c.jpg\n"
            "/tmp/\xEF\xBF\xBDt\xEF\xBF\xBD@x");
}
