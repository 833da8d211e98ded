// A scrolling list of arbitrary row widgets that accepts dropped files. The rows are all
// children but the two scrollbars; the browser asks no input-blocking test itself, its rows
// and scrollbars do.
#pragma once
#include <sigc++/signal.h>

#include "toolkit/Orx_Scroll.h"

class OrxWidgetBrowser : public Orx_Scroll {
public:
  OrxWidgetBrowser(int X, int Y, int W, int H, const char* L = nullptr);

  // Files were dropped on the browser outside its rows; slots read the names from the
  // toolkit's event text (Fl::event_text).
  sigc::signal<void> signal_drop;

  int handle(int event) override;

private:
  bool overRow() const;
};
