// The window's offscreen picture that the image canvases draw into while idle and copy from
// while a background task may be writing their levels.
#pragma once
#include "toolkit/offscreenBitmaps.h"

namespace orx {

// The bitmap of `window`, created at the window's size on first use. GUI thread, in a draw.
Fl_Offscreen canvasBitmap(Fl_Window* window);

}  // namespace orx
