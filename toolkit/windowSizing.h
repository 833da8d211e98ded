// Whether the user is moving or sizing a window. X11 reports no start or end of an
// interactive move or resize, only a burst of configure events: the first configure that
// changes a top-level window's place or size starts the burst, and the burst ends once no
// configure came for `sizingQuietTime` seconds and no mouse button is held.
#pragma once

class Fl_Window;

// The window being moved or sized, none otherwise. When the burst ends and the window's size
// changed, its children get one resize to their final geometry, so that views skipping work
// while this is set update once at the end. GUI thread only.
extern Fl_Window* sizingWindow;

namespace orx {

inline constexpr double sizingQuietTime = 0.3;

// Starts watching the display's configure events; later calls do nothing. Joined windows
// call it when they are built.
void watchWindowSizing();

}  // namespace orx
