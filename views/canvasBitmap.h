// The window's offscreen picture that the image canvases draw into while idle and copy from
// while a background task may be writing their levels.
#pragma once
#include "toolkit/offscreenBitmaps.h"

#include <functional>

class Fl_Widget;

namespace orx {

// In the canvas's draw: unless a background task runs or `repaint` is false, draws
// `picture` into the bitmap of the canvas's window (unclipped); then copies the canvas's
// rectangle of the bitmap to the window.
void drawThroughBitmap(Fl_Widget& canvas, bool repaint, const std::function<void()>& picture);

}  // namespace orx
