// A whole image fitted into the widget with a movable view rectangle over it, given in
// fractions of the image: a left click centres the rectangle on the pointer, a drag moves it.
// The drawing is left to subclasses (OrxImageNavigator).
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Widget.h"
#include "views/OrxCanvas.h"

// Fractions run from 0 (left or top edge) to 1. The setters clamp as they store and
// neither redraw nor signal; the fractions of a click or drag are passed on unclamped and
// clamped when the rectangle is drawn.
class OrxCanvasNavigator : public Orx_Widget, public OrxCanvas {
 public:
  OrxCanvasNavigator(int X, int Y, int W, int H, const char* L = nullptr);

  // viewX = 0 below 0, else at most 1 - viewWidth.
  void setViewX(double x);
  void setViewY(double y);
  // Each clamped to 0 .. 1.
  void setViewSize(double w, double h);
  // Position first, clamped against the size before this call, then the size.
  void setViewRect(double x, double y, double w, double h);
  // Fits imageWidth x imageHeight into the inner box; nothing while imageWidth is 0.
  void fitImage();

  int handle(int event) override;
  // Keeps the drawn size, centred in the new box, and emits signal_resized.
  void resize(int X, int Y, int W, int H) override;

  int pressedButton = 0;  // 1 left, 2 middle, 3 right
  int mouseX = 0, mouseY = 0;
  double viewX = 0.0, viewY = 0.0;
  double viewWidth = 1.0, viewHeight = 1.0;
  bool showViewRect = false;

  sigc::signal<void, double, double> signal_moved;  // the user moved the rectangle
  sigc::signal<void> signal_clicked;                // left click
  sigc::signal<void> signal_resized;
  sigc::signal<void, Fl_Widget*> signal_view_changed;  // click or drag; guarded

 protected:
  void innerBox(int& ix, int& iy, int& iw, int& ih) const;

 private:
  void viewFromPointer(int mx, int my);
};
