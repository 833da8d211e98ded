#include "tests/toolkit/DisplayFixture.h"

// The back buffer of a double-buffered window is only reachable through the toolkit's
// internal window record.
#define FL_INTERNALS
#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <chrono>
#include <thread>
#include <utility>

#include "toolkit/backgroundTask.h"

std::chrono::steady_clock::time_point xvfb::deadline(double seconds) {
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
             std::chrono::duration<double>(seconds));
}

void xvfb::initToolkit() {
  static bool done = false;
  if (done) return;
  fl_open_display();
  Fl::lock();
  done = true;
}

void xvfb::pump(double seconds) {
  const auto end = deadline(seconds);
  do Fl::wait(0.01);
  while (std::chrono::steady_clock::now() < end);
}

bool xvfb::waitFor(const std::function<bool()>& condition, double timeout) {
  const auto end = deadline(timeout);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Fl::wait(0.01);
  }
  return true;
}

bool xvfb::waitOnWorker(const std::function<bool()>& condition) {
  const auto end = deadline(patience);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void xvfb::showAndWait(Fl_Window* window) {
  initToolkit();
  window->show();
  waitFor([window] { return window->shown() && window->visible() && !window->damage(); });
  XSync(fl_display, False);
  pump(0.05);
}

// A double-buffered window's back buffer holds everything drawn so far, also where other
// windows cover the window on the shared display.
std::vector<unsigned char> xvfb::readPixels(Fl_Window* window, int x, int y, int w, int h) {
  Fl::flush();
  XSync(fl_display, False);
  std::vector<unsigned char> pixels(size_t(w) * h * 3);
  const Fl_X* record = Fl_X::i(window);
  if (dynamic_cast<Fl_Double_Window*>(window) && record && record->other_xid) {
    fl_begin_offscreen(record->other_xid);
    fl_read_image(pixels.data(), x, y, w, h);
    fl_end_offscreen();
  } else {
    window->make_current();
    fl_read_image(pixels.data(), x, y, w, h);
  }
  return pixels;
}

namespace {

struct MenuWatch {
  std::function<void(Fl_Window*)> action;
  std::chrono::steady_clock::time_point end;
};

MenuWatch* pendingWatch = nullptr;  // at most one; a new watch replaces it

// A menu bar's grab window is never mapped, and its pulled-down menu opens in a later turn of
// the menu's loop; keys reach that menu only once it is on the screen.
bool menuIsMapped() {
  for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
    if (w->menu_window() && w->visible()) return true;
  return false;
}

void watchMenu(void*) {
  Fl_Window* menu = Fl::grab();
  if (menu && menu->visible() && menuIsMapped()) {
    MenuWatch* watch = std::exchange(pendingWatch, nullptr);
    watch->action(menu);
    delete watch;
  } else if (std::chrono::steady_clock::now() < pendingWatch->end) {
    Fl::repeat_timeout(0.01, watchMenu);
  } else {
    xvfb::cancelMenuWatch();
  }
}

}  // namespace

void xvfb::whenMenuIsUp(std::function<void(Fl_Window* menu)> action) {
  cancelMenuWatch();
  pendingWatch = new MenuWatch{std::move(action), deadline(patience)};
  Fl::add_timeout(0.01, watchMenu);
}

void xvfb::cancelMenuWatch() {
  Fl::remove_timeout(watchMenu);
  delete std::exchange(pendingWatch, nullptr);
}

namespace {

void mouseEvent(int event, Fl_Window* window, int x, int y, int button) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
  Fl::e_keysym = FL_Button + button;
  Fl::e_state = event == FL_RELEASE || event == FL_MOVE ? 0 : FL_BUTTON(button);
  if (event == FL_PUSH) {
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
  } else if (event == FL_DRAG) {
    Fl::e_is_click = 0;
  }
  Fl::handle(event, window);
}

}  // namespace

void xvfb::mouseMove(Fl_Window* window, int x, int y) { mouseEvent(FL_MOVE, window, x, y, 1); }

void xvfb::mousePush(Fl_Window* window, int x, int y, int button) {
  mouseEvent(FL_PUSH, window, x, y, button);
}

void xvfb::mouseDrag(Fl_Window* window, int x, int y, int button) {
  mouseEvent(FL_DRAG, window, x, y, button);
}

void xvfb::mouseRelease(Fl_Window* window, int x, int y, int button) {
  mouseEvent(FL_RELEASE, window, x, y, button);
}

void xvfb::click(Fl_Widget* widget, int button) {
  Fl_Window* window = widget->window();
  int x = widget->x() + widget->w() / 2, y = widget->y() + widget->h() / 2;
  if (widget->as_window()) {
    window = widget->as_window();
    x = widget->w() / 2;
    y = widget->h() / 2;
  }
  mouseMove(window, x, y);
  mousePush(window, x, y, button);
  mouseRelease(window, x, y, button);
}

int xvfb::keyDown(Fl_Window* window, int keysym, const char* text, int state) {
  static std::string typed;  // the toolkit keeps a pointer to the event text
  typed = text;
  Fl::e_keysym = keysym;
  Fl::e_text = const_cast<char*>(typed.c_str());
  Fl::e_length = int(typed.size());
  Fl::e_state = state;
  return Fl::handle(FL_KEYDOWN, window);
}

int xvfb::keyUp(Fl_Window* window, int keysym) {
  Fl::e_keysym = keysym;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  return Fl::handle(FL_KEYUP, window);
}

void xvfb::pressKey(Fl_Window* window, int keysym, const char* text) {
  keyDown(window, keysym, text);
  keyUp(window, keysym);
}

void xvfb::typeText(Fl_Window* window, const char* text) {
  for (const char* c = text; *c; ++c) pressKey(window, (unsigned char)*c, std::string(1, *c).c_str());
}

void ToolkitTest::SetUp() {
  xvfb::initToolkit();  // the runner's wake-up needs the toolkit's lock set up
  window = std::make_unique<Orx_Double_Window>(40, 40, 400, 300, "toolkit test");
}

void ToolkitTest::TearDown() {
  // The globals outlive the test: drop what it registered there.
  signal_idle.clear();
  redrawAfterTask.clear();
  xvfb::cancelMenuWatch();
  Fl_Group::current(nullptr);  // a test that never showed its window left it open
  window.reset();
}

void ToolkitTest::show() {
  window->end();
  xvfb::showAndWait(window.get());
}

int ToolkitTest::centreX(const Fl_Widget* widget) { return widget->x() + widget->w() / 2; }
int ToolkitTest::centreY(const Fl_Widget* widget) { return widget->y() + widget->h() / 2; }
