#include "views/canvasBitmap.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include "toolkit/backgroundTask.h"

namespace {

// The bitmap of `window`, created at the window's size on first use.
Fl_Offscreen canvasBitmap(Fl_Window* window) {
  auto it = offscreenBitmaps.find(window);
  if (it != offscreenBitmaps.end()) return it->second;
  const Fl_Offscreen bitmap = fl_create_offscreen(window->w(), window->h());
  offscreenBitmaps[window] = bitmap;
  return bitmap;
}

}  // namespace

// While a task runs the canvas's level may be half written, so only the cached picture is
// copied.
void orx::drawThroughBitmap(Fl_Widget& canvas, bool repaint,
                            const std::function<void()>& picture) {
  const Fl_Offscreen bitmap = canvasBitmap(canvas.window());
  if (taskState == 0 && repaint) {
    fl_begin_offscreen(bitmap);
    fl_push_no_clip();
    picture();
    fl_pop_clip();
    fl_end_offscreen();
  }
  fl_copy_offscreen(canvas.x(), canvas.y(), canvas.w(), canvas.h(), bitmap, canvas.x(),
                    canvas.y());
}
