// The choice draws its current item whole inside its frame, descenders included.
#include "toolkit/Orx_Choice.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/toolkit/DisplayFixture.h"

namespace {

// From the first to the last row of `pixels`, RGB bytes of a rectangle w x h read from a
// window, in which some pixel is darker than any field a scheme draws: the height of the ink
// shown.
int inkedRows(const std::vector<unsigned char>& pixels, int w, int h) {
  int first = h, last = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (pixels[3 * (y * w + x) + 1] < 128) {
        first = std::min(first, y);
        last = y;
        break;
      }
  return last - first + 1;
}

}  // namespace

// At the heights and text sizes the panels give their choices, under each of the widget
// themes, an item whose letters reach below the line shows every row of its ink inside the
// frame.
TEST(Orx_Choice, DrawsTheItemsDescendersWhole) {
  xvfb::initToolkit();
  const char* text = "gypsy jig";
  const struct {
    const char* scheme;
    int height, textSize;
  } rows[] = {{"none", 20, 12}, {"none", 20, 10}, {"none", 25, 14},
              {"plastic", 20, 12}, {"gtk+", 20, 12}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.scheme) + ", height " + std::to_string(row.height) +
                 ", text size " + std::to_string(row.textSize));
    Fl::scheme(row.scheme);
    Fl_Menu_Item menu[2] = {};
    menu[0].label(text);
    menu[0].labelsize(row.textSize);
    Fl_Double_Window window(200, 40);
    Orx_Choice choice(10, 5, 150, row.height);
    choice.menu(menu);
    choice.value(0);
    window.end();
    xvfb::showAndWait(&window);
    fl_font(FL_HELVETICA, row.textSize);
    int dx = 0, dy = 0, inkWidth = 0, inkHeight = 0;
    fl_text_extents(text, dx, dy, inkWidth, inkHeight);
    // The text's columns inside the frame, clear of the arrow box.
    const int frame = Fl::box_dy(FL_DOWN_BOX);
    const int inside = row.height - 2 * frame;
    const std::vector<unsigned char> pixels =
        xvfb::readPixels(&window, 16, 5 + frame, 60, inside);
    EXPECT_EQ(inkedRows(pixels, 60, inside), inkHeight);
  }
  Fl::scheme("none");
}
