/*
 * Drives real toolkit windows for tests by setting the toolkit's event globals (position, button,
 * key, text, state) and then calling Fl::handle, as a display connection would. These globals are
 * shared state, so each helper sets all it needs before dispatching. Waiting helpers pump Fl::wait
 * in 10 ms steps until a deadline or a condition.
 */
#include "GuiFixture.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <chrono>
#include <string>

void orxtest::initToolkit() {
  // Later calls return at once; Fl::lock leaves the calling thread holding the toolkit's lock.
  static bool done = false;
  if (done) return;
  fl_open_display();
  Fl::lock();
  done = true;
}

void orxtest::pump(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // The do-while waits at least once, even for zero seconds.
  do Fl::wait(0.01);
  while (std::chrono::steady_clock::now() < end);
}

bool orxtest::waitFor(const std::function<bool()>& condition, double timeout) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
  // The condition is tested before the deadline, so one that holds at the deadline still returns
  // true.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Fl::wait(0.01);
  }
  return true;
}

void orxtest::showAndWait(Fl_Window* window) {
  initToolkit();
  window->show();
  // No damage left means drawn; XSync then makes the server finish the requests already sent.
  waitFor([window] { return window->shown() && window->visible() && !window->damage(); });
  XSync(fl_display, False);
  pump(0.05);
}

std::vector<unsigned char> orxtest::readPixels(Fl_Window* window, int x, int y, int w, int h) {
  Fl::flush();
  XSync(fl_display, False);
  window->make_current();
  // Three bytes (RGB) per pixel; the size_t cast keeps w * h from overflowing int.
  std::vector<unsigned char> pixels(size_t(w) * h * 3);
  fl_read_image(pixels.data(), x, y, w, h);
  return pixels;
}

namespace {

void mouseEvent(int event, Fl_Window* window, int x, int y, int button) {
  Fl::e_x = x;
  Fl::e_y = y;
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
  Fl::e_keysym = FL_Button + button;
  const int mask = button == 1 ? FL_BUTTON1 : button == 2 ? FL_BUTTON2 : FL_BUTTON3;
  // Release and move carry no button; any button other than 1 or 2 is sent as button 3.
  Fl::e_state = event == FL_RELEASE || event == FL_MOVE ? 0 : mask;
  if (event == FL_PUSH) {
    Fl::e_clicks = 0;
    Fl::e_is_click = 1;
  }
  Fl::handle(event, window);
}

}  // namespace

void orxtest::mouseMove(Fl_Window* window, int x, int y) { mouseEvent(FL_MOVE, window, x, y, 1); }

void orxtest::mousePush(Fl_Window* window, int x, int y, int button) {
  mouseEvent(FL_PUSH, window, x, y, button);
}

void orxtest::mouseDrag(Fl_Window* window, int x, int y, int button) {
  // Cleared before the drag, so the release that follows is not a click.
  Fl::e_is_click = 0;
  mouseEvent(FL_DRAG, window, x, y, button);
}

void orxtest::mouseRelease(Fl_Window* window, int x, int y, int button) {
  mouseEvent(FL_RELEASE, window, x, y, button);
}

void orxtest::click(Fl_Widget* widget, int button) {
  Fl_Window* window = widget->window();
  int x = widget->x() + widget->w() / 2, y = widget->y() + widget->h() / 2;
  // A window is centred in its own coordinates: a 100 x 60 window gets (50, 30).
  if (widget->as_window()) {
    window = widget->as_window();
    x = widget->w() / 2;
    y = widget->h() / 2;
  }
  mouseMove(window, x, y);
  mousePush(window, x, y, button);
  mouseRelease(window, x, y, button);
}

void orxtest::pressKey(Fl_Window* window, int keysym, const char* text) {
  // Static so Fl::e_text still points at live text after the dispatch; each call overwrites it.
  static std::string buffer;
  buffer = text;
  Fl::e_keysym = keysym;
  Fl::e_text = const_cast<char*>(buffer.c_str());
  Fl::e_length = int(buffer.size());
  Fl::e_state = 0;
  Fl::handle(FL_KEYDOWN, window);
  Fl::handle(FL_KEYUP, window);
}

void orxtest::typeText(Fl_Window* window, const char* text) {
  // Each byte is sent as its own key, so a multibyte UTF-8 character arrives as several.
  for (const char* c = text; *c; ++c) pressKey(window, (unsigned char)*c, std::string(1, *c).c_str());
}
