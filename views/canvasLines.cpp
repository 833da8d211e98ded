/*
 * Builds oriented views over preview pyramid levels and converts one display line of such a view
 * into 8-bit RGB. Each view starts at the level's element at minus the low border and carries the
 * level's stride and the orientation. convertLine walks a line of the drawn rectangle through the
 * view, collects its floats, converts them with one lookup call and, with a mask, tints each pixel
 * whose mask value is not 1. Two helpers report whether a float level has pixels and the size an
 * image shows at after orientation.
 */
#include "views/canvasLines.h"

#include <vector>

#include "views/DisplayLut.h"

namespace {

template <class Pixel>
orx::OrientedImageView<Pixel> windowView(orx::PyramidPreviewImage<Pixel>& level, int width,
                                         int height, orx::ExifOrientation orientation) {
  orx::OrientedImageView<Pixel> view;
  view.pixels = &level(-level.borderLo.x, -level.borderLo.y);
  view.pitch = level.stride();
  view.width = width;
  view.height = height;
  view.orientation = orientation;
  return view;
}

template <class Pixel>
void convert(const orx::OrientedImageView<Pixel>& view, int drawWidth, int drawHeight, int x,
             int y, int w, const DisplayLut& lut,
             const orx::PyramidPreviewImage<orx::MaskValue>* mask, unsigned char* out) {
  const orx::OrientedImageRange<Pixel> range =
      view.region(drawWidth, drawHeight, 0, 0, drawWidth, drawHeight);
  // at starts at column x, row y of the drawn rectangle, which the view is mapped onto at
  // drawWidth x drawHeight.
  orx::OrientedImageIterator<Pixel> at = range.begin().offset(x, y);
  const int maskX = mask ? -mask->borderLo.x : 0;
  const int maskY = mask ? -mask->borderLo.y : 0;
  // The line's values first, so that the lookup converts the whole line in one call.
  thread_local std::vector<float> values;
  thread_local std::vector<unsigned char> tinted;
  // A line with no width writes nothing to out.
  if (w <= 0) return;
  values.resize(3 * std::size_t(w));
  if (mask) tinted.resize(std::size_t(w));
  // Each step moves one display column. The stored column and row reached address the mask, with
  // the same low-border shift the view uses.
  for (int i = 0; i < w; ++i, at.x->increment()) {
    const Pixel& p = *at;
    float* v = &values[3 * std::size_t(i)];
    v[0] = float(p.red());
    v[1] = float(p.green());
    v[2] = float(p.blue());
    if (mask) tinted[std::size_t(i)] = (*mask)(maskX + *at.column(), maskY + *at.row()) != 1;
  }
  lut.rowToRgb8(values.data(), w, out);
  if (!mask) return;
  for (int i = 0; i < w; ++i, out += 3) {
    if (!tinted[std::size_t(i)]) continue;
    // The tint halves the distance to pure red: (100, 200, 50) becomes (177, 100, 25).
    out[0] = (unsigned char)((out[0] + 255) >> 1);
    out[1] = (unsigned char)(out[1] >> 1);
    out[2] = (unsigned char)(out[2] >> 1);
  }
}

}  // namespace

orx::OrientedImageView<orx::HalfRgb> orx::levelView(PyramidPreviewImage<HalfRgb>& level,
                                                    ExifOrientation orientation) {
  // Half-float levels are viewed at their window size.
  return windowView(level, level.window.x, level.window.y, orientation);
}

// The float levels count the index entries of the window; at the reference size, as every
// drawn level is, that is the window too.
orx::OrientedImageView<orx::FloatRgb> orx::levelView(PyramidPreviewImage<FloatRgb>& level,
                                                     ExifOrientation orientation) {
  // Example: 110 index entries with borderHi.x 8 and borderLo.x 2 give a width of 104.
  return windowView(level, int(level.xIndex.size()) - level.borderHi.x + level.borderLo.x,
                    int(level.yIndex.size()) - level.borderHi.y + level.borderLo.y, orientation);
}

bool orx::hasPixels(const PyramidPreviewImage<FloatRgb>* level) {
  // A null level, a level with no data, or an empty window each count as having no pixels.
  return level && level->data() && level->window.x > 0 && level->window.y > 0;
}

void orx::orientedSize(int width, int height, ExifOrientation orientation, int& shownWidth,
                       int& shownHeight) {
  // Orientations 5 to 8 swap the sides, so a 600 x 400 image at orientation 6 shows as 400 x 600.
  const bool swapped = orientation >= 5 && orientation <= 8;
  shownWidth = swapped ? height : width;
  shownHeight = swapped ? width : height;
}

void orx::convertLine(const OrientedImageView<HalfRgb>& view, int drawWidth, int drawHeight,
                      int x, int y, int w, const DisplayLut& lut,
                      const PyramidPreviewImage<MaskValue>* mask, unsigned char* buffer) {
  convert(view, drawWidth, drawHeight, x, y, w, lut, mask, buffer);
}

void orx::convertLine(const OrientedImageView<FloatRgb>& view, int drawWidth, int drawHeight,
                      int x, int y, int w, const DisplayLut& lut,
                      const PyramidPreviewImage<MaskValue>* mask, unsigned char* buffer) {
  convert(view, drawWidth, drawHeight, x, y, w, lut, mask, buffer);
}
