#include "drawWidgetImage.h"

#include "paths.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <vector>

void orx::convertImageLine(const unsigned char* source, int depth, int w, bool gray,
                           unsigned char* out) {
  if (gray) {
    for (int i = 0; i < w; ++i) out[i] = source[i * depth];
    return;
  }
  for (int i = 0; i < w; ++i, source += depth, out += 3) {
    out[0] = source[0];
    out[1] = source[1];
    out[2] = source[2];
  }
}

// Lines are independent, so any split over threads gives the same picture.
void fl_draw_widget_image(orx::ImageLineSource& source, int X, int Y, int W, int H, int D) {
  const int depth = std::abs(D) & ~FL_IMAGE_WITH_ALPHA;
  if (depth == 0) return;
  const bool gray = depth <= 2;
  const int outDepth = gray ? 1 : 3;
  int x, y, w, h;
  fl_clip_box(X, Y, W, H, x, y, w, h);
  if (w < 1 || h < 1) return;

  static std::vector<unsigned char> pixels;  // grows to the largest picture drawn so far
  pixels.resize(size_t(w) * size_t(h) * outDepth);
  unsigned char* out = pixels.data();
#pragma omp parallel num_threads(orx::workerThreadCount())
  {
    std::vector<unsigned char> line(size_t(W) * depth);
#pragma omp for schedule(static)
    for (int j = 0; j < h; ++j) {
      source.draw_image_line(x - X, y - Y + j, w, line.data());
      orx::convertImageLine(line.data(), depth, w, gray, out + size_t(j) * w * outDepth);
    }
  }
  if (gray)
    fl_draw_image_mono(out, x, y, w, h, 1, 0);
  else
    fl_draw_image(out, x, y, w, h, 3, 0);
}
