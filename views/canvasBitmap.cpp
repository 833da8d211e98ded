#include "views/canvasBitmap.h"

#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

Fl_Offscreen orx::canvasBitmap(Fl_Window* window) {
  auto it = offscreenBitmaps.find(window);
  if (it != offscreenBitmaps.end()) return it->second;
  const Fl_Offscreen bitmap = fl_create_offscreen(window->w(), window->h());
  offscreenBitmaps[window] = bitmap;
  return bitmap;
}
