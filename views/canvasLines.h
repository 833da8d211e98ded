// The line conversion of the image canvases: a pyramid level seen in an Exif orientation,
// sampled nearest-neighbour onto the draw rectangle, looked up to screen bytes, and pixels
// outside a mask tinted red. Each call builds its own walk, so draw threads share nothing.
#pragma once
#include "pyramid/PyramidPreviewImage.h"
#include "image/model/OrientedImageView.h"

struct DisplayLut;

namespace orx {

// The level's window as a stored buffer: its first pixel is the first window sample, its
// extent the window. The level must have a buffer.
OrientedImageView<HalfRgb> levelView(PyramidPreviewImage<HalfRgb>& level,
                                     ExifOrientation orientation);
OrientedImageView<FloatRgb> levelView(PyramidPreviewImage<FloatRgb>& level,
                                      ExifOrientation orientation);

// A level that can be drawn: placed, with a buffer and a window of at least one pixel.
bool hasPixels(const PyramidPreviewImage<FloatRgb>* level);

// Extent of the level's window after the orientation (exchanged for codes 5 to 8).
void orientedSize(int width, int height, ExifOrientation orientation, int& shownWidth,
                  int& shownHeight);

// Writes `w` RGB pixels (3 bytes each) of display line `y` from display column `x` of the
// view sampled onto a drawWidth x drawHeight grid. With a mask level, a pixel whose mask
// value (at the same stored column and row of the mask's window) is not 1 is tinted:
// red (r + 255) / 2, green and blue halved.
void convertLine(const OrientedImageView<HalfRgb>& view, int drawWidth, int drawHeight, int x,
                 int y, int w, const DisplayLut& lut, const PyramidPreviewImage<MaskValue>* mask,
                 unsigned char* buffer);
void convertLine(const OrientedImageView<FloatRgb>& view, int drawWidth, int drawHeight, int x,
                 int y, int w, const DisplayLut& lut, const PyramidPreviewImage<MaskValue>* mask,
                 unsigned char* buffer);

}  // namespace orx
