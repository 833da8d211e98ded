#include "toolkit/drawWidgetImage.h"

#include "base/paths.h"
#include "base/parallel.h"

#include <FL/Enumerations.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A buffer shared by the draws of the GUI thread that grows to the largest picture drawn so
// far. Its bytes are not cleared: every byte of a picture is written by its line before the
// picture is sent, and the pages are first touched by the lines' own threads.
template <class T>
class DrawBuffer {
 public:
  T* reserve(std::size_t count) {
    if (count > capacity_) {
      data_.reset(new T[count]);
      capacity_ = count;
    }
    return data_.get();
  }

 private:
  std::unique_ptr<T[]> data_;
  std::size_t capacity_ = 0;
};

// Whether the drawable's pixels are 32-bit words with 8-bit red, green and blue at the usual
// masks; the picture then goes to the server as the lines made it, instead of through the
// toolkit's conversion of every pixel on the GUI thread.
bool takesRgbWords() {
  const XVisualInfo* v = fl_visual;
  return v && v->c_class == TrueColor && v->depth >= 24 && v->red_mask == 0xff0000 &&
         v->green_mask == 0xff00 && v->blue_mask == 0xff;
}

// The lines of a colour picture (`depth` 3 or 4, the fourth byte dropped) as 0x00RRGGBB words,
// sent in one image. False, having drawn nothing, when the server's image of those words
// would not be 32 bits a pixel.
bool drawAsWords(orx::ImageLineSource& source, int X, int Y, int x, int y, int w, int h,
                 int depth) {
  static DrawBuffer<std::uint32_t> words;
  std::uint32_t* out = words.reserve(std::size_t(w) * std::size_t(h));
  XImage* image = XCreateImage(fl_display, fl_visual->visual, unsigned(fl_visual->depth), ZPixmap,
                               0, reinterpret_cast<char*>(out), unsigned(w), unsigned(h), 32, 0);
  if (!image) return false;
  if (image->bits_per_pixel != 32 || image->bytes_per_line != w * 4) {
    image->data = nullptr;
    XDestroyImage(image);
    return false;
  }
  // The words are in this machine's order; Xlib swaps them for a server of the other order.
  image->byte_order = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;
  orx::forEachRow(h, [&](int j) {
    thread_local std::vector<unsigned char> line;
    line.resize(std::size_t(w) * std::size_t(depth));
    source.draw_image_line(x - X, y - Y + j, w, line.data());
    std::uint32_t* row = out + std::size_t(j) * std::size_t(w);
    const unsigned char* p = line.data();
    for (int i = 0; i < w; ++i, p += depth)
      row[i] = std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
  });
  XPutImage(fl_display, fl_window, fl_gc, image, 0, 0, x, y, unsigned(w), unsigned(h));
  image->data = nullptr;  // the buffer is the shared one
  XDestroyImage(image);
  return true;
}

}  // namespace

// Lines are independent, so any split over threads gives the same picture.
void fl_draw_widget_image(orx::ImageLineSource& source, int X, int Y, int W, int H, int D) {
  const int depth = std::abs(D) & ~FL_IMAGE_WITH_ALPHA;
  if (depth == 0) return;
  int x, y, w, h;
  fl_clip_box(X, Y, W, H, x, y, w, h);
  if (w < 1 || h < 1) return;
  if (depth >= 3 && takesRgbWords() && drawAsWords(source, X, Y, x, y, w, h, depth)) return;

  // The source writes straight into the shared buffer; the toolkit skips the bytes beyond the
  // colour (or gray) channels by drawing with the depth as pixel step.
  static DrawBuffer<unsigned char> pixels;
  unsigned char* out = pixels.reserve(std::size_t(w) * std::size_t(h) * std::size_t(depth));
  orx::forEachRow(h, [&](int j) {
    source.draw_image_line(x - X, y - Y + j, w, out + size_t(j) * w * depth);
  });
  if (depth <= 2)
    fl_draw_image_mono(out, x, y, w, h, depth, 0);
  else
    fl_draw_image(out, x, y, w, h, depth, 0);
}
