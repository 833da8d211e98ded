// The display fixture of the toolkit tests: real windows under Xvfb, driven through the
// toolkit's own event dispatch (Fl::handle with the event coordinates set), as the display
// connection would deliver the events. Waits are on conditions with a generous upper
// bound, never on a fixed short time, so that a loaded machine only makes them slower.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Orx_Double_Window.h"

class Fl_Widget;
class Fl_Window;

namespace xvfb {

// The upper bound of every wait, in seconds: reached only when the awaited thing never
// happens.
constexpr double patience = 30.0;
// The time `seconds` from now.
std::chrono::steady_clock::time_point deadline(double seconds);

// Opens the display and turns on the toolkit's thread support (Fl::awake): the calling
// thread holds the toolkit's lock from then on, as the program's main does. Once.
void initToolkit();
// Dispatches events for `seconds`.
void pump(double seconds = 0.05);
// Dispatches events until `condition` holds; false after `timeout` seconds without it.
bool waitFor(const std::function<bool()>& condition, double timeout = patience);
// For a job on a worker thread: sleeps until `condition` holds, without dispatching events;
// false after `patience` seconds without it.
bool waitOnWorker(const std::function<bool()>& condition);
// Shows the window and waits until it is mapped and drawn.
void showAndWait(Fl_Window* window);
// RGB bytes of a rectangle of the window as drawn, after a flush: a double-buffered window's
// back buffer, else the window on the screen.
std::vector<unsigned char> readPixels(Fl_Window* window, int x, int y, int w, int h);
// Runs `action` from the event loop once a menu is on the screen, with the menu window that
// holds the toolkit's grab (for a menu bar, the bar's own unmapped one), which takes the
// menu's events; gives up after `patience` seconds. A new call replaces a watch still
// pending.
void whenMenuIsUp(std::function<void(Fl_Window* menu)> action);
// Drops the pending watch, if any; ToolkitTest does it after each test.
void cancelMenuWatch();

// Mouse events at window coordinates (x, y) of `window`. A push counts as a click until a
// drag follows it.
void mouseMove(Fl_Window* window, int x, int y);
void mousePush(Fl_Window* window, int x, int y, int button = 1);
void mouseDrag(Fl_Window* window, int x, int y, int button = 1);
void mouseRelease(Fl_Window* window, int x, int y, int button = 1);
// Move, push and release in the middle of the widget.
void click(Fl_Widget* widget, int button = 1);
// A key press of `keysym`, typing `text`, with the modifier keys `state` (FL_CTRL, ...)
// held, and a key release, sent to `window` (the focus widget gets them first); the result
// of the toolkit's dispatch.
int keyDown(Fl_Window* window, int keysym, const char* text = "", int state = 0);
int keyUp(Fl_Window* window, int keysym);
// Press and release.
void pressKey(Fl_Window* window, int keysym, const char* text = "");
// Types `text` character by character.
void typeText(Fl_Window* window, const char* text);

}  // namespace xvfb

// A test with one shown window at (40, 40), 400 x 300, built by the test between SetUp and
// show(), and a log that slots and callbacks write into.
class ToolkitTest : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  // Ends the window's building, shows it and waits until it is mapped and drawn.
  void show();

  // Mouse events at a point of the window, or at the centre of a widget.
  void push(int x, int y, int button = 1) { xvfb::mousePush(window.get(), x, y, button); }
  void drag(int x, int y, int button = 1) { xvfb::mouseDrag(window.get(), x, y, button); }
  void release(int x, int y, int button = 1) { xvfb::mouseRelease(window.get(), x, y, button); }
  void click(Fl_Widget* widget, int button = 1) { xvfb::click(widget, button); }
  static int centreX(const Fl_Widget* widget);
  static int centreY(const Fl_Widget* widget);

  // Key press and release; text is what the key types.
  int key(int keysym, const char* text = "", int state = 0) {
    return xvfb::keyDown(window.get(), keysym, text, state);
  }
  int keyUp(int keysym) { return xvfb::keyUp(window.get(), keysym); }
  void type(const char* text) { xvfb::typeText(window.get(), text); }

  std::unique_ptr<Orx_Double_Window> window;
  std::vector<std::string> log;
};
