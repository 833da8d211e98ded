/*
 * Builds the eyedropper cursor image once from a character table and sets it, or a standard
 * toolkit cursor, on a window's top-level window. makeEyedropper fills a static RGBA buffer that
 * the image points at, instance() creates the single CustomCursor from it on first call, and
 * setWindowCursor uses that cursor when asked for eyedropperCursor.
 */
#include "toolkit/CustomCursor.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Window.H>

namespace {

constexpr int size = 32;

// B black, W white, '.' transparent; rows 0 to 3 and 30 to 31 are transparent.
const char* const eyedropperRows[] = {
    ".......................BBBBB....", "......................BBWWWBB...",
    ".....................BBWWWBBBB..", ".....................BWWWBBBBB..",
    ".................BBBBBWWBBBBBB..", "................BBWWWWWBBBBBBB..",
    ".................BBWWWBBBBBBB...", "..................BBWBBBBBBB....",
    ".................BBBBBBBBBB.....", "................BBWWBBBBBB......",
    "...............BBWWWWBBBBB......", "..............BBWWWWBBBBBB......",
    ".............BBWWWWBB..BB.......", "............BBWWWWBB............",
    "...........BBWWWWBB.............", "..........BBWWWWBB..............",
    ".........BBWWWWBB...............", "........BBWWWWBB................",
    ".......BBWWWWBB.................", "......BBWWWWBB..................",
    ".....BBWWWWBB...................", "....BBWWWWBB....................",
    "....BWWWWBB.....................", "...BBWWWBB......................",
    "...BWBBBB.......................", "....BB..........................",
};
// The table's first row becomes image row 4, so image rows 0 to 3 stay transparent.
constexpr int firstRow = 4;

Fl_RGB_Image* makeEyedropper() {
  // Static and zero-filled: pixels the table skips keep alpha 0, and the buffer lasts the whole
  // run.
  static unsigned char pixels[size * size * 4] = {};
  for (int r = 0; r < int(sizeof eyedropperRows / sizeof *eyedropperRows); ++r)
    for (int c = 0; c < size; ++c) {
      const char p = eyedropperRows[r][c];
      if (p == '.') continue;
      // Table row r is image row firstRow + r; for r = 0, c = 23 the offset is ((4 * 32) + 23) * 4
      // = 604.
      unsigned char* px = pixels + ((firstRow + r) * size + c) * 4;
      px[0] = px[1] = px[2] = p == 'W' ? 255 : 0;
      px[3] = 255;
    }
  return new Fl_RGB_Image(pixels, size, size, 4);
}

}  // namespace

const orx::CustomCursor& orx::CustomCursor::instance() {
  static const CustomCursor cursor{makeEyedropper()};
  return cursor;
}

void orx::setWindowCursor(Fl_Window* window, int cursor, Fl_Color foreground,
                          Fl_Color background) {
  Fl_Window* top = window->top_window();
  // A window without a shown top-level window keeps its cursor unchanged.
  if (!top || !top->shown()) return;
  if (cursor == eyedropperCursor) {
    const CustomCursor& c = CustomCursor::instance();
    top->cursor(c.image, c.hotX, c.hotY);
  } else {
    // Any other number is passed on as a toolkit cursor with the given colours.
    top->cursor(Fl_Cursor(cursor), foreground, background);
  }
}
