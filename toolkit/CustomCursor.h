// The one cursor the toolkit lacks: the eyedropper of the white-balance picker, selected on a
// window with the extra cursor number `orx::eyedropperCursor`.
#pragma once
#include <FL/Enumerations.H>

class Fl_RGB_Image;
class Fl_Window;

namespace orx {

inline constexpr int eyedropperCursor = 82;

// The eyedropper: 32 x 32 RGBA, black outline, white inside, hot spot at the tip.
struct CustomCursor {
  static const CustomCursor& instance();  // created on first use, kept for the whole run

  Fl_RGB_Image* image;
  int hotX = 3;
  int hotY = 29;
  Fl_Color foreground = FL_BLACK;
  Fl_Color background = FL_WHITE;
};

// The toolkit's cursor setter with one more number: eyedropperCursor selects the eyedropper.
// Applies to the window's top-level window; does nothing while that window is not shown.
void setWindowCursor(Fl_Window* window, int cursor, Fl_Color foreground = FL_BLACK,
                     Fl_Color background = FL_WHITE);

}  // namespace orx
