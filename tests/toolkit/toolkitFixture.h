// A shown window and real event dispatch for the toolkit tests: events go through
// Fl::handle with the event coordinates set, as the X event loop would deliver them.
#pragma once
#include <FL/Fl.H>
#include <FL/Fl_Widget.H>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Orx_Double_Window.h"

class ToolkitTest : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  // Shows the window built by the test (between begin() and end()).
  void show();

  // Mouse events at a point of the window, or at the centre of a widget.
  void push(int x, int y, int button = 1);
  void drag(int x, int y, int button = 1);
  void release(int x, int y, int button = 1, bool click = true);
  void click(Fl_Widget* widget, int button = 1);
  static int centreX(const Fl_Widget* widget) { return widget->x() + widget->w() / 2; }
  static int centreY(const Fl_Widget* widget) { return widget->y() + widget->h() / 2; }

  // Key press and release; text is what the key types.
  int key(int keysym, const char* text = "");
  int keyUp(int keysym);
  void type(const char* text);

  // Runs the event loop until `done` returns true or `seconds` have passed.
  template <class Done>
  bool waitFor(Done done, double seconds = 5.0);

  std::unique_ptr<Orx_Double_Window> window;
  std::vector<std::string> log;

private:
  void setPointer(int x, int y);
};

template <class Done>
bool ToolkitTest::waitFor(Done done, double seconds) {
  bool timedOut = false;
  Fl::add_timeout(
      seconds, [](void* flag) { *static_cast<bool*>(flag) = true; }, &timedOut);
  while (!done() && !timedOut) Fl::wait(0.05);
  Fl::remove_timeout(nullptr, &timedOut);
  return done();
}
