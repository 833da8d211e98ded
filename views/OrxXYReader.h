// Stand-in for the white-balance picker overlay until the white-balance tool is built: the
// transparent box that lies exactly over a canvas's drawn image and passes pointer moves on.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Box.h"

class OrxCanvas;

class OrxXYReader : public Orx_Box {
 public:
  OrxXYReader(int X, int Y, int W, int H, const char* L = nullptr);

  // Takes the canvas's draw rectangle whatever the arguments; without a canvas the arguments.
  void resize(int X, int Y, int W, int H) override;

  sigc::signal<void, Fl_Widget*> signal_clicked;
  sigc::signal<int, int> signal_moved;  // a pointer move; the toolkit's event code
  OrxCanvas* canvas = nullptr;          // not owned
};
