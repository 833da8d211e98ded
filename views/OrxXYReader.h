// The white-balance picker overlay: a transparent box laid exactly over a canvas's drawn
// image that shows the eyedropper, reports clicks and passes pointer moves on to the canvas.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Box.h"

class OrxCanvas;

class OrxXYReader : public Orx_Box {
 public:
  OrxXYReader(int X, int Y, int W, int H, const char* L = nullptr);

  int handle(int event) override;
  // Takes the canvas's draw rectangle whatever the arguments; without a canvas the arguments.
  void resize(int X, int Y, int W, int H) override;

  sigc::signal<void, Fl_Widget*> signal_clicked;  // a button released over the picker
  sigc::signal<int, int> signal_moved;  // a pointer move; the toolkit's event code
  OrxCanvas* canvas = nullptr;          // not owned
};
