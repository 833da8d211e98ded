// The offscreen bitmap that an image canvas keeps per window between draws. A bitmap of a
// stale size must never be copied, so every resize of a wrapped window, a pure move
// included, drops it (orx::dropOffscreenBitmap, WindowHandling.h), and so does its deletion.
#pragma once
#include <FL/x.H>

#include <map>

class Fl_Window;

// At most one bitmap per window, sized to the window; the canvases create the entries. GUI
// thread only. Bitmaps still listed at exit are left to the display connection's end.
extern std::map<Fl_Window*, Fl_Offscreen> offscreenBitmaps;
