/*
 * Draws one image's base pyramid level as an upright thumbnail fitted into the widget. draw
 * recomputes the fit each time, then fl_draw_widget_image pulls rows through draw_image_line,
 * which converts them with the widget's lookup. baseLevel gates every step: without a usable
 * level, nothing is fitted or drawn.
 */
#include "views/OrxImageDisplay.h"

#include "pyramid/previewPyramid.h"
#include "image/model/ImageData.h"
#include "views/canvasLines.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

OrxImageDisplay::OrxImageDisplay(int X, int Y, int W, int H, const char* L)
    : Orx_Widget(X, Y, W, H, L) {}

OrxImageDisplay::OrxImageDisplay(int X, int Y, int W, int H, const orx::Image& image,
                                 const char* L)
    : Orx_Widget(X, Y, W, H, L), image(image) {}

orx::PyramidPreviewImage<orx::HalfRgb>* OrxImageDisplay::baseLevel() const {
  auto& levels = image.data->levels;
  const auto base = orx::findBaseLevel(levels);
  // A level counts only with a nonzero width and pixel data; the null return is what fit, draw and
  // draw_image_line test.
  if (base == levels.end() || base->window.x == 0 || base->data() == nullptr) return nullptr;
  return &*base;
}

void OrxImageDisplay::fit() {
  const orx::PyramidPreviewImage<orx::HalfRgb>* level = baseLevel();
  if (!level) return;
  const int ix = x() + Fl::box_dx(box()), iy = y() + Fl::box_dy(box());
  const int iw = w() - Fl::box_dw(box()), ih = h() - Fl::box_dh(box());
  // The displayed size takes the Exif orientation into account, so fitInto keeps the upright
  // proportions.
  orx::orientedSize(level->window.x, level->window.y, image.data->exifOrientation(), imageWidth,
                    imageHeight);
  fitInto(ix, iy, iw, ih);
}

void OrxImageDisplay::resize(int X, int Y, int W, int H) {
  Orx_Widget::resize(X, Y, W, H);
  centreIn(x() + Fl::box_dx(box()), y() + Fl::box_dy(box()), w() - Fl::box_dw(box()),
           h() - Fl::box_dh(box()));
}

void OrxImageDisplay::draw() {
  draw_label();
  if (!baseLevel()) return;
  // Fitting on each draw picks up a changed image without the owner calling fit.
  fit();
  fl_push_clip(x() + Fl::box_dx(box()), y() + Fl::box_dy(box()), w() - Fl::box_dw(box()),
               h() - Fl::box_dh(box()));
  // 3 is the bytes per pixel, matching the RGB rows that draw_image_line writes.
  fl_draw_widget_image(*this, drawX, drawY, drawWidth, drawHeight, 3);
  fl_pop_clip();
}

void OrxImageDisplay::draw_image_line(int x, int y, int w, unsigned char* buffer) {
  orx::PyramidPreviewImage<orx::HalfRgb>* level = baseLevel();
  if (!level) return;
  // Thumbnails pass no mask, so no pixel is tinted.
  orx::convertLine(orx::levelView(*level, image.data->exifOrientation()), drawWidth, drawHeight,
                   x, y, w, lut, nullptr, buffer);
}
