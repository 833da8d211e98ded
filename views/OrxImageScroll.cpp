/*
 * Draws the scroll canvas through the offscreen bitmap: first the group and its children, then the
 * level converted row by row into the draw rectangle. Visible scrollbars are then drawn again over
 * the picture.
 */
#include "views/OrxImageScroll.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "toolkit/Orx_Scrollbar.h"
#include "views/canvasBitmap.h"
#include "views/canvasLines.h"

OrxImageScroll::OrxImageScroll(int X, int Y, int W, int H, const char* L)
    : OrxCanvasScroll(X, Y, W, H, L) {}

void OrxImageScroll::draw_image_line(int x, int y, int w, unsigned char* buffer) {
  orx::convertLine(orx::levelView(*level, orientation), drawWidth, drawHeight, x, y, w, lut,
                   mask, buffer);
}

void OrxImageScroll::drawPicture() {
  // Fl_Group::draw draws the box and children before the picture covers the draw rectangle.
  Fl_Group::draw();
  if (!orx::hasPixels(level)) return;
  fl_push_clip(drawX, drawY, drawWidth, drawHeight);
  lut.prepareRows(long(drawWidth) * drawHeight);
  fl_draw_widget_image(*this, drawX, drawY, drawWidth, drawHeight, 3);
  fl_pop_clip();
}

// The scrollbars are drawn over the copy so that they stay current during a task.
void OrxImageScroll::draw() {
  // Full damage alone is passed to drawThroughBitmap as true, whereas the navigator always passes
  // true.
  orx::drawThroughBitmap(*this, (damage() & FL_DAMAGE_ALL) != 0, [this] { drawPicture(); });
  for (Orx_Scrollbar* scrollbar : {hScrollbar, vScrollbar})
    if (scrollbar->visible()) draw_child(*scrollbar);
}
