// Drawing of large computed pictures: a widget supplies its pixels one line at a time, the
// lines are filled on all processors into one buffer, and the buffer goes to the screen in
// one call.
#pragma once

namespace orx {

// A widget whose picture is computed line by line (the image canvases).
class ImageLineSource {
public:
  virtual ~ImageLineSource() = default;
  // Writes `w` pixels of image line `y`, starting at image column `x`, into `buf`: D bytes per
  // pixel (see fl_draw_widget_image), red, green, blue and alpha when D is 4, gray for D 1.
  // x and y count from the image's top-left corner. Called concurrently from several threads
  // for different lines: an override touches no shared state without its own locking.
  virtual void draw_image_line(int x, int y, int w, unsigned char* buf) = 0;
};

}  // namespace orx

// Draws the W x H picture of `source` at window position (X, Y), inside a draw. D: bytes per
// pixel the source writes (3 by default, 4 with alpha, 1 gray; |D| <= 2 is gray; the toolkit's
// FL_IMAGE_WITH_ALPHA bit is ignored; 0 draws nothing). Only the part inside the current clip region is asked
// for, nothing at all when it is empty. Lines are filled on orx::workerThreadCount() threads.
// GUI thread only: the pixel buffer is shared between calls.
void fl_draw_widget_image(orx::ImageLineSource& source, int X, int Y, int W, int H, int D = 3);
