// A window onto a zoomed image with two scrollbars: the zoom, the scroll offsets, a drag
// that pans, a click, the wheel and the pointer position are reported through signals. The
// drawing is left to subclasses (OrxImageScroll).
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Group.h"
#include "views/OrxCanvas.h"

class Orx_Scrollbar;

// Sizes and offsets are display pixels of the zoomed image; fractions are of the zoomed
// size. imageWidth and imageHeight (OrxCanvas) are the image size at zoom 1, set by the
// owner before setZoom; the draw rectangle is the visible part of the zoomed image.
class OrxCanvasScroll : public Orx_Group, public OrxCanvas {
 public:
  // Scrollbar thickness, and the room it takes from the view.
  static constexpr int scrollbarSize = 16;

  OrxCanvasScroll(int X, int Y, int W, int H, const char* L = nullptr);

  // Stores the zoom and applies it.
  void setZoom(double zoom);
  // Scrolls to a fraction of the zoomed size (only while that scrollbar is shown; the
  // offset is 0 otherwise) and emits signal_view_x_changed.
  void setViewX(double fraction);
  void setViewY(double fraction);
  // Zooms about the centre of the view; a zoomed size below 2 pixels changes nothing.
  void applyZoom();
  // Shows the scrollbars that the zoomed size needs and sets the view and draw rectangles.
  void updateScrollbars();

  int handle(int event) override;
  // Resizes the group alone (the scrollbars are placed by applyZoom) and emits
  // signal_view_rect_changed.
  void resize(int X, int Y, int W, int H) override;

  Orx_Scrollbar* hScrollbar;
  Orx_Scrollbar* vScrollbar;
  double zoom = 1.0;
  bool dragging = false;  // a drag happened since the last push
  int lastX = 0, lastY = 0;
  int zoomWidth = 2, zoomHeight = 2;
  int offsetX = 0, offsetY = 0;
  int viewWidth = 0, viewHeight = 0;

  sigc::signal<void, Fl_Widget*> signal_dragged;  // guarded; re-emitted on signal_scrolled
  sigc::signal<void, int, int> signal_pointer_moved;  // zoomed-image pixels
  sigc::signal<void, double> signal_view_x_changed;   // offsetX / zoomWidth
  sigc::signal<void, double> signal_view_y_changed;   // offsetY / zoomHeight
  sigc::signal<void, Fl_Widget*> signal_scrolled;     // a scrollbar moved or a drag
  sigc::signal<void, double, double> signal_view_size_changed;
  sigc::signal<void, double, double, double, double> signal_view_rect_changed;
  sigc::signal<void> signal_clicked;                  // a release without a drag
  sigc::signal<void, Fl_Widget*> signal_wheel;        // guarded

 protected:
  void innerBox(int& ix, int& iy, int& iw, int& ih) const;

 private:
  void onHorizontalScroll();
  void onVerticalScroll();
  // One axis of setViewX and setViewY.
  static int clampedOffset(double fraction, int zoomed, int view, bool scrollable);
};
