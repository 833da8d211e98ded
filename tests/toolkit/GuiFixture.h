// Helpers for toolkit tests that open real windows under Xvfb and drive them through the
// toolkit's own event dispatch (Fl::handle), as the display connection would.
#pragma once
#include <functional>
#include <vector>

class Fl_Widget;
class Fl_Window;

namespace orxtest {

// Opens the display and turns on the toolkit's thread support (Fl::awake), once.
void initToolkit();
// Dispatches events for `seconds`.
void pump(double seconds = 0.05);
// Dispatches events until `condition` holds; false after `timeout` seconds without it.
bool waitFor(const std::function<bool()>& condition, double timeout = 5.0);
// Shows the window and waits until it is mapped and drawn.
void showAndWait(Fl_Window* window);
// RGB bytes of a rectangle of the window as shown on the screen, after a flush.
std::vector<unsigned char> readPixels(Fl_Window* window, int x, int y, int w, int h);

// Mouse events at window coordinates (x, y) of `window`.
void mouseMove(Fl_Window* window, int x, int y);
void mousePush(Fl_Window* window, int x, int y, int button = 1);
void mouseDrag(Fl_Window* window, int x, int y, int button = 1);
void mouseRelease(Fl_Window* window, int x, int y, int button = 1);
// Push and release in the middle of the widget.
void click(Fl_Widget* widget, int button = 1);
// Key press and release of `keysym` sent to the focus widget of `window`.
void pressKey(Fl_Window* window, int keysym, const char* text = "");
// Types `text` character by character into the focus widget of `window`.
void typeText(Fl_Window* window, const char* text);

}  // namespace orxtest
