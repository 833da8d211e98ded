/*
 * Draws the navigator. draw renders the picture through the window's offscreen bitmap and then
 * outlines the view rectangle on top. The picture is built row by row by draw_image_line from the
 * level, mask and lookup.
 */
#include "views/OrxImageNavigator.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>

#include "views/canvasBitmap.h"
#include "views/canvasLines.h"

OrxImageNavigator::OrxImageNavigator(int X, int Y, int W, int H, const char* L)
    : OrxCanvasNavigator(X, Y, W, H, L) {}

void OrxImageNavigator::draw_image_line(int x, int y, int w, unsigned char* buffer) {
  orx::convertLine(orx::levelView(*level, orientation), drawWidth, drawHeight, x, y, w, lut,
                   mask, buffer);
}

void OrxImageNavigator::drawViewRect() {
  int ix, iy, iw, ih;
  innerBox(ix, iy, iw, ih);
  fl_push_clip(ix, iy, iw, ih);
  // Clamping the size first keeps 1 - viewWidth at least 0, so std::clamp's bounds for the
  // position stay ordered.
  viewWidth = std::clamp(viewWidth, 0.0, 1.0);
  viewHeight = std::clamp(viewHeight, 0.0, 1.0);
  viewX = std::clamp(viewX, 0.0, 1 - viewWidth);
  viewY = std::clamp(viewY, 0.0, 1 - viewHeight);
  fl_color(Fl_Color(255));
  fl_line_style(FL_DOT, 0);
  // Fractions become window pixels: viewX 0.25 of a 200-pixel draw width at drawX 10 starts the
  // outline at 60.
  fl_rect(int(drawWidth * viewX + drawX + 0.5), int(drawHeight * viewY + drawY + 0.5),
          int(drawWidth * viewWidth + 0.5), int(drawHeight * viewHeight + 0.5));
  fl_line_style(FL_SOLID);
  fl_pop_clip();
}

void OrxImageNavigator::drawPicture() {
  draw_box();
  draw_label();
  if (!orx::hasPixels(level)) return;
  int ix, iy, iw, ih;
  innerBox(ix, iy, iw, ih);
  fl_push_clip(ix, iy, iw, ih);
  // Runs on the GUI thread before the rows are drawn and is sized by the pixels about to be drawn,
  // so the row conversions can read settled bytes.
  lut.prepareRows(long(drawWidth) * drawHeight);
  fl_draw_widget_image(*this, drawX, drawY, drawWidth, drawHeight, 3);
  fl_pop_clip();
}

// The rectangle is drawn over the copy so that it stays current during a task.
void OrxImageNavigator::draw() {
  orx::drawThroughBitmap(*this, true, [this] { drawPicture(); });
  if (showViewRect) drawViewRect();
}
