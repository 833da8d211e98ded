/*
 * Implements the ToolkitTest fixture by filling the toolkit's global event fields and handing each
 * event to Fl::handle on the test's window, the way the event loop would. SetUp takes the toolkit
 * lock and builds a fresh window that a test fills with widgets. show() closes that window's
 * group, maps it and drains pending events before any simulated input. The pointer and key helpers
 * leave their values in the globals, so a later event starts from the state the previous one set.
 * TearDown clears the global registrations, destroys the window, then releases the lock.
 */
#include "toolkitFixture.h"

#include <FL/Fl_Group.H>

#include <cstring>

#include "backgroundTask.h"

void ToolkitTest::SetUp() {
  Fl::lock();  // as main does: the runner's wake-up needs the toolkit's lock set up
  window = std::make_unique<Orx_Double_Window>(40, 40, 400, 300, "toolkit test");
}

void ToolkitTest::TearDown() {
  // The globals outlive the test: drop what it registered there.
  signal_idle.clear();
  redrawAfterTask.clear();
  Fl_Group::current(nullptr);  // a test that never showed its window left it open
  window.reset();
  Fl::unlock();
}

void ToolkitTest::show() {
  window->end();
  window->show();
  Fl::flush();
  // Fl::wait(0) returns a positive count while it handled something, so the loop ends once no
  // event is pending.
  while (Fl::wait(0) > 0) {
  }
}

void ToolkitTest::setPointer(int x, int y) {
  Fl::e_x = x;
  Fl::e_y = y;
  // Root coordinates add the window's position: with the window at x 40, a point at x 10 gives
  // root x 50.
  Fl::e_x_root = window->x() + x;
  Fl::e_y_root = window->y() + y;
}

void ToolkitTest::push(int x, int y, int button) {
  setPointer(x, y);
  Fl::e_keysym = FL_Button + button;
  Fl::e_state = FL_BUTTON(button);
  Fl::e_is_click = 1;
  Fl::e_clicks = 0;
  Fl::handle(FL_PUSH, window.get());
}

void ToolkitTest::drag(int x, int y, int button) {
  setPointer(x, y);
  Fl::e_keysym = FL_Button + button;
  Fl::e_state = FL_BUTTON(button);
  Fl::e_is_click = 0;
  Fl::handle(FL_DRAG, window.get());
}

void ToolkitTest::release(int x, int y, int button, bool click) {
  setPointer(x, y);
  Fl::e_keysym = FL_Button + button;
  Fl::e_state = 0;
  Fl::e_is_click = click ? 1 : 0;
  Fl::handle(FL_RELEASE, window.get());
}

void ToolkitTest::click(Fl_Widget* widget, int button) {
  push(centreX(widget), centreY(widget), button);
  release(centreX(widget), centreY(widget), button);
}

int ToolkitTest::key(int keysym, const char* text) {
  Fl::e_keysym = keysym;
  Fl::e_state = 0;
  Fl::e_text = const_cast<char*>(text);
  Fl::e_length = static_cast<int>(std::strlen(text));
  return Fl::handle(FL_KEYBOARD, window.get());
}

int ToolkitTest::keyUp(int keysym) {
  Fl::e_keysym = keysym;
  Fl::e_text = const_cast<char*>("");
  Fl::e_length = 0;
  return Fl::handle(FL_KEYUP, window.get());
}

void ToolkitTest::type(const char* text) {
  for (const char* c = text; *c; ++c) {
    const char one[2] = {*c, 0};
    // The cast keeps bytes above 127 from becoming negative keysyms.
    key(static_cast<unsigned char>(*c), one);
  }
}
