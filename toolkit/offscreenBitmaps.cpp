/*
 * Frees and forgets a window's offscreen bitmap; a window without one is left as it is.
 */
#include "toolkit/offscreenBitmaps.h"

#include "toolkit/WindowHandling.h"

std::map<Fl_Window*, Fl_Offscreen> offscreenBitmaps;

void orx::dropOffscreenBitmap(Fl_Window* window) {
  auto it = offscreenBitmaps.find(window);
  if (it == offscreenBitmaps.end()) return;
  fl_delete_offscreen(it->second);
  offscreenBitmaps.erase(it);
}
