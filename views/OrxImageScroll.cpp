#include "views/OrxImageScroll.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "toolkit/Orx_Scrollbar.h"
#include "toolkit/backgroundTask.h"
#include "views/canvasBitmap.h"
#include "views/canvasLines.h"

OrxImageScroll::OrxImageScroll(int X, int Y, int W, int H, const char* L)
    : OrxCanvasScroll(X, Y, W, H, L) {}

void OrxImageScroll::draw_image_line(int x, int y, int w, unsigned char* buffer) {
  orx::convertLine(orx::levelView(*level, orientation), drawWidth, drawHeight, x, y, w, lut,
                   mask, buffer);
}

void OrxImageScroll::drawPicture() {
  Fl_Group::draw();
  if (!level || !level->data() || level->window.x == 0 || level->window.y == 0) return;
  fl_push_clip(drawX, drawY, drawWidth, drawHeight);
  fl_draw_widget_image(*this, drawX, drawY, drawWidth, drawHeight, 3);
  fl_pop_clip();
}

// While a task runs the level may be half written, so only the cached picture is copied;
// the scrollbars are drawn over it so that they stay current.
void OrxImageScroll::draw() {
  const Fl_Offscreen bitmap = orx::canvasBitmap(window());
  if (taskState == 0 && (damage() & FL_DAMAGE_ALL)) {
    fl_begin_offscreen(bitmap);
    fl_push_no_clip();
    drawPicture();
    fl_pop_clip();
    fl_end_offscreen();
  }
  fl_copy_offscreen(x(), y(), w(), h(), bitmap, x(), y());
  for (Orx_Scrollbar* scrollbar : {hScrollbar, vScrollbar})
    if (scrollbar->visible()) draw_child(*scrollbar);
}
