#include "Progress.h"

#include "redrawRequests.h"
#include "threadSafeLabels.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/fl_draw.H>

orx::Progress* orx::Progress::instance() {
  static Progress* progress = new Progress(0, 0, 284, 14);
  return progress;
}

orx::Progress::Progress(int X, int Y, int W, int H, const char* L) : Fl_Group(X, Y, W, H, L) {
  { bar = new Fl_Box(X + 2, Y + 2, 80, 10);
    bar->box(FL_THIN_DOWN_BOX);
    bar->color(FL_BACKGROUND_COLOR);
    bar->selection_color(FL_DARK3);
    bar->labelsize(10);
    bar->align(FL_ALIGN_INSIDE);
  } // Fl_Box* bar
  { text = new Fl_Box(X + 82, Y + 1, 200, 12);
    text->box(FL_FLAT_BOX);
    text->color(FL_BACKGROUND_COLOR);
    text->labelsize(10);
    text->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
  } // Fl_Box* text
  { Fl_Box* o = new Fl_Box(X + 281, Y + 11, 0, 0);
    resizable(o);
  } // Fl_Box* o
  end();
}

orx::Progress::~Progress() {
  forgetRedrawRequests(this);
  forgetRedrawRequests(text);
}

void orx::Progress::reset() {
  value_ = minimum;
  done = 0;
  countdown = total / ticks;
}

void orx::Progress::start() {
#pragma omp critical(progressLock)
  {
    reset();
    copyLabel(text, label.c_str());
  }
  requestRedraw(this);
}

void orx::Progress::step() {
  if (total == 0) return;
  bool ticked = false;
#pragma omp critical(progressLock)
  {
    countdown -= step_size;
    if (countdown <= 0) {
      const double t = total / ticks;
      countdown += t;  // a negative rest carries over to the next tick
      done += t;
      value_ = float(done / total);
      ticked = true;
    }
  }
  if (ticked) requestRedraw(this);
}

void orx::Progress::finish() {
#pragma omp critical(progressLock)
  {
    reset();
    copyLabel(text, nullptr);
  }
  requestRedraw(this);
}

float orx::Progress::value() const {
  float v;
#pragma omp critical(progressLock)
  v = (value_ - minimum) / (maximum - minimum);
  return v;
}

void orx::Progress::draw() {
  if (!(minimum < maximum)) return;
#pragma omp critical(progressLock)
  {
    Fl_Group::draw();
    const int x0 = bar->x() + Fl::box_dx(bar->box());
    const int y0 = bar->y() + Fl::box_dy(bar->box());
    const int innerW = bar->w() - Fl::box_dw(bar->box());
    const int innerH = bar->h() - Fl::box_dh(bar->box());
    const int fill = int((value_ - minimum) * innerW / (maximum - minimum) + 0.5f);
    const Fl_Color c = bar->active_r() ? bar->selection_color() : fl_inactive(bar->selection_color());
    fl_rectf(x0, y0, fill, innerH, c);
  }
}

void orx::Progress::resize(int X, int Y, int W, int) { Fl_Group::resize(X, Y, W, h()); }
