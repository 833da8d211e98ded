#include "toolkit/Progress.h"

#include "base/shownText.h"
#include "toolkit/Orx_Box.h"
#include "toolkit/labelText.h"
#include "toolkit/redrawRequests.h"
#include "toolkit/threadSafeLabels.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// One lock for every progress display, as a plain mutex for the same reason as labelLock.
std::mutex progressLock;

// The global instance; its destructor clears it, so that no caller reaches a deleted bar.
std::atomic<orx::Progress*> theInstance{nullptr};
std::mutex instanceLock;  // only around the creation

}  // namespace

orx::Progress* orx::Progress::instance() {
  if (Progress* p = theInstance.load()) return p;
  std::lock_guard<std::mutex> lock(instanceLock);
  if (!theInstance.load()) {
    Fl_Group* building = Fl_Group::current();  // the bar must not join a group being built
    Fl_Group::current(nullptr);
    theInstance = new Progress(0, 0, 284, 14);
    Fl_Group::current(building);
  }
  return theInstance.load();
}

orx::Progress::Progress(int X, int Y, int W, int H, const char* L) : Orx_Group(X, Y, W, H, L) {
  { bar = new Orx_Box(X + 2, Y + 2, 80, 10);
    bar->box(FL_THIN_DOWN_BOX);
    bar->color(FL_BACKGROUND_COLOR);
    bar->selection_color(FL_DARK3);
    bar->labelsize(10);
    bar->align(FL_ALIGN_INSIDE);
  } // Orx_Box* bar
  { text = new Orx_Box(X + 82, Y + 1, 200, 12);
    text->box(FL_FLAT_BOX);
    text->color(FL_BACKGROUND_COLOR);
    text->labelsize(10);
    text->align(FL_ALIGN_INSIDE | FL_ALIGN_LEFT);
  } // Orx_Box* text
  { Fl_Box* o = new Orx_Box(X + 281, Y + 11, 0, 0);
    resizable(o);
  } // Orx_Box* o
  end();
}

orx::Progress::~Progress() {
  Progress* self = this;
  theInstance.compare_exchange_strong(self, nullptr);
  forgetRedrawRequests(this);
  forgetRedrawRequests(text);
}

void orx::Progress::reset() {
  value_ = 0;
  unitsDone = 0;
  ticksDone = 0;
}

void orx::Progress::start() {
  {
    std::lock_guard<std::mutex> lock(progressLock);
    reset();
    showText(label);
  }
  requestRedraw(this);
}

// The next tick is due once the units reported reach its share of the total:
//   unitsDone >= (ticksDone + 1) x total / ticks,
// compared multiplied out by ticks. Whole-number settings compare exactly, so the last tick
// comes with the last step; summed fractional tick sizes (11 units in 1.1-unit ticks) fall
// short of the total and would leave the bar at 0.9. A step makes at most one tick, and a
// shortfall is made up by later steps. Units are summed per step, since a caller may change
// the step size between steps (coarse and fine levels of one operation).
void orx::Progress::step() {
  if (total == 0) return;
  bool ticked = false;
  {
    std::lock_guard<std::mutex> lock(progressLock);
    unitsDone += step_size;
    if (unitsDone * ticks >= double(ticksDone + 1) * total) {
      ++ticksDone;
      value_ = float(double(ticksDone) / ticks);
      ticked = true;
    }
  }
  if (ticked) requestRedraw(this);
}

void orx::Progress::finish() {
  {
    std::lock_guard<std::mutex> lock(progressLock);
    reset();
    showText("");
  }
  requestRedraw(this);
}

void orx::Progress::announce(const std::string& message) {
  {
    std::lock_guard<std::mutex> lock(progressLock);
    reset();
    showText(message);
  }
  requestRedraw(this);
}

void orx::Progress::showText(const std::string& message) {
  message_ = message;
  fittedWidth_ = -1;
  Fl_Window* window = text->window();
  if (isGuiThread() && window && window->shown()) fitText();
  else copyLabel(text, message.empty() ? nullptr : labelText(orx::shownText(message)).c_str());
}

// The toolkit draws a label aligned to the left 3 pixels in from each side of its box.
void orx::Progress::fitText() {
  const int width = text->w() - Fl::box_dw(text->box()) - 6;
  if (width == fittedWidth_) return;
  fittedWidth_ = width;
  fl_font(text->labelfont(), text->labelsize());
  copyLabel(text, message_.empty() ? nullptr : fittedLabelLine(message_, width).c_str());
}

std::string orx::Progress::shownText() const {
  std::lock_guard<std::mutex> lock(progressLock);
  return text->label() ? text->label() : "";
}

float orx::Progress::value() const {
  std::lock_guard<std::mutex> lock(progressLock);
  return value_;
}

void orx::Progress::draw() {
  std::lock_guard<std::mutex> lock(progressLock);
  fitText();
  Orx_Group::draw();
  const int x0 = bar->x() + Fl::box_dx(bar->box());
  const int y0 = bar->y() + Fl::box_dy(bar->box());
  const int innerW = bar->w() - Fl::box_dw(bar->box());
  const int innerH = bar->h() - Fl::box_dh(bar->box());
  // More steps than announced must not paint over the text.
  const int fill = std::min(innerW, int(value_ * innerW + 0.5f));
  const Fl_Color c = bar->active_r() ? bar->selection_color() : fl_inactive(bar->selection_color());
  fl_rectf(x0, y0, fill, innerH, c);
}

void orx::Progress::resize(int X, int Y, int W, int) { Orx_Group::resize(X, Y, W, h()); }
