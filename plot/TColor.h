// The plot colour table: plot objects name colours by number, and the drawing back end turns
// a number into red, green and blue through this table.
#pragma once

namespace orx {

// Numbers 0..19: 0 white, 1 black, 2 red, 3 green, 4 blue, 5 yellow, 6 magenta, 7 cyan,
// 8 leaf green, 9 violet blue, 10 near white, 11 warm grey, 12..19 greys from dark (0.3)
// to light (0.95); 42 tan. Components are 0..1.
struct PlotRgb {
  float r, g, b;
};

// false (rgb untouched) for a number without an entry.
bool plotColour(int number, PlotRgb& rgb);

// Greyscale mode: every colour is looked up as its grey value (0.299 r + 0.587 g + 0.114 b).
// Process-wide; GUI thread only.
void setPlotGreyscale(bool on);
bool plotGreyscale();

}  // namespace orx
