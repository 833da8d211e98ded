// The offscreen bitmap that an image canvas keeps per window between draws. A bitmap of a
// stale size must never be copied, so every resize of the window drops it.
#pragma once
#include <FL/x.H>

#include <map>

class Fl_Window;

// At most one bitmap per window, sized to the window; the canvases create the entries. GUI
// thread only. Bitmaps still listed at exit are left to the display connection's end.
extern std::map<Fl_Window*, Fl_Offscreen> offscreenBitmaps;

namespace orx {

// Frees the window's bitmap and forgets it; windows call it on every resize, a pure move
// included. Nothing happens for a window without one.
void dropOffscreenBitmap(Fl_Window* window);

}  // namespace orx
