/*
 * Keeps a pad sized to its widget's plot area. Construction, every event, every resize and each
 * preparation for drawing refit the pad, and preparation also makes the widget the drawing back
 * end's target. The destructor clears that target.
 */
#include "plot/Fl_TPad.h"

#include "plot/TGFltk.h"

Fl_TPad::Fl_TPad(int X, int Y, int W, int H, const char* L)
    : Orx_Widget(X, Y, W, H, L), TPad(L ? L : "", L ? L : "", 0.0, 0.0, 1.0, 1.0) {
  SetPixelSize(W, H);
  ResizePad("");
}

Fl_TPad::~Fl_TPad() {
  // The target is cleared only when it is this widget, so a target held by another pad stays.
  auto* backEnd = dynamic_cast<TGFltk*>(gVirtualX);
  if (backEnd && backEnd->getTarget() == this) backEnd->setTarget(nullptr, true);
}

void Fl_TPad::setMargins(int top, int right, int bottom, int left) {
  marginTop = top;
  marginRight = right;
  marginBottom = bottom;
  marginLeft = left;
}

void Fl_TPad::fitPad() {
  cd();
  SetPixelSize(w() - marginLeft - marginRight, h() - marginTop - marginBottom);
  ResizePad("");
}

void Fl_TPad::preparePad() {
  fitPad();
  if (auto* backEnd = dynamic_cast<TGFltk*>(gVirtualX)) backEnd->setTarget(this, active_r() != 0);
}

int Fl_TPad::handle(int) {
  fitPad();
  return 0;
}

void Fl_TPad::resize(int X, int Y, int W, int H) {
  Orx_Widget::resize(X, Y, W, H);
  fitPad();
}

void Fl_TPad::Range(double x1, double y1, double x2, double y2) {
  cd();
  TPad::Range(x1, y1, x2, y2);
}
