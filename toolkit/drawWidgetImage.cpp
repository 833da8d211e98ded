#include "toolkit/drawWidgetImage.h"

#include "base/paths.h"
#include "base/parallel.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <vector>

// Lines are independent, so any split over threads gives the same picture.
void fl_draw_widget_image(orx::ImageLineSource& source, int X, int Y, int W, int H, int D) {
  const int depth = std::abs(D) & ~FL_IMAGE_WITH_ALPHA;
  if (depth == 0) return;
  int x, y, w, h;
  fl_clip_box(X, Y, W, H, x, y, w, h);
  if (w < 1 || h < 1) return;

  // The source writes straight into the shared buffer; the toolkit skips the bytes beyond the
  // colour (or gray) channels by drawing with the depth as pixel step.
  static std::vector<unsigned char> pixels;  // grows to the largest picture drawn so far
  pixels.resize(size_t(w) * size_t(h) * depth);
  unsigned char* out = pixels.data();
  orx::forEachRow(h, [&](int j) {
    source.draw_image_line(x - X, y - Y + j, w, out + size_t(j) * w * depth);
  });
  if (depth <= 2)
    fl_draw_image_mono(out, x, y, w, h, depth, 0);
  else
    fl_draw_image(out, x, y, w, h, depth, 0);
}
