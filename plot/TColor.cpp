#include "plot/TColor.h"

#include <iterator>

namespace {

const orx::PlotRgb table[] = {
    {1.0f, 1.0f, 1.0f},       {0.0f, 0.0f, 0.0f},       {1.0f, 0.0f, 0.0f},
    {0.0f, 1.0f, 0.0f},       {0.0f, 0.0f, 1.0f},       {1.0f, 1.0f, 0.0f},
    {1.0f, 0.0f, 1.0f},       {0.0f, 1.0f, 1.0f},       {0.35f, 0.83f, 0.33f},
    {0.35f, 0.33f, 0.85f},    {0.999f, 0.999f, 0.999f}, {0.754f, 0.715f, 0.676f},
    {0.3f, 0.3f, 0.3f},       {0.4f, 0.4f, 0.4f},       {0.5f, 0.5f, 0.5f},
    {0.6f, 0.6f, 0.6f},       {0.7f, 0.7f, 0.7f},       {0.8f, 0.8f, 0.8f},
    {0.9f, 0.9f, 0.9f},       {0.95f, 0.95f, 0.95f},
};

// Colours above the table that plots name; 42 fills the response plot's frame.
constexpr int tanNumber = 42;
constexpr orx::PlotRgb tan = {0.87f, 0.73f, 0.53f};

// Process-wide switch read on every colour lookup.
bool greyscale = false;

}  // namespace

// Number 42 is tested before the range check, so it resolves although it lies outside the table.
// Greyscale mode is applied after the lookup, e.g. red (1, 0, 0) becomes grey 0.299.
bool orx::plotColour(int number, PlotRgb& rgb) {
  if (number == tanNumber) rgb = tan;
  else if (number < 0 || number >= int(std::size(table))) return false;
  else rgb = table[number];
  if (greyscale) {
    const float grey = 0.299f * rgb.r + 0.587f * rgb.g + 0.114f * rgb.b;
    rgb = {grey, grey, grey};
  }
  return true;
}

void orx::setPlotGreyscale(bool on) { greyscale = on; }
bool orx::plotGreyscale() { return greyscale; }
