/*
 * Handles pointer events for the picker overlay. It claims presses so that the matching release
 * comes back to it, reports each release as a click, forwards moves, and swaps the window cursor
 * on enter and leave. When a canvas is set, resize keeps the overlay on the canvas's drawn image.
 */
#include "views/OrxXYReader.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include "toolkit/CustomCursor.h"
#include "toolkit/inputBlocking.h"
#include "views/OrxCanvas.h"

OrxXYReader::OrxXYReader(int X, int Y, int W, int H, const char* L) : Orx_Box(X, Y, W, H, L) {
  modal_root = true;
}

int OrxXYReader::handle(int event) {
  switch (event) {
    case FL_PUSH:
      return 1;  // so that the release comes here
    case FL_RELEASE:
      orx::emitWidgetSignal(signal_clicked, this);
      return 1;
    case FL_ENTER:
      if (window()) orx::setWindowCursor(window(), orx::eyedropperCursor, Fl_Color(56), Fl_Color(255));
      return 1;
    case FL_LEAVE:
      if (window()) orx::setWindowCursor(window(), FL_CURSOR_DEFAULT, Fl_Color(56), Fl_Color(255));
      return 1;
    case FL_MOVE:
      // Only the event code is passed on; the position stays with the toolkit's current event.
      signal_moved.emit(event);
      return 1;
    default:
      return Orx_Box::handle(event);
  }
}

void OrxXYReader::resize(int X, int Y, int W, int H) {
  if (!canvas) return Orx_Box::resize(X, Y, W, H);
  Orx_Box::resize(canvas->drawX, canvas->drawY, canvas->drawWidth, canvas->drawHeight);
}
