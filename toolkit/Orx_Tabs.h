// The tab group: signal_tab_changed follows the callback when the user switches to another
// tab with the mouse or, with the focus on the tab group, with the Left and Right keys.
// Selecting a tab by the shortcut of its label calls back without the signal.
#pragma once
#include <FL/Fl_Tabs.H>
#include <sigc++/signal.h>

#include "toolkit/RelayedCallback.h"

class Orx_Tabs : public orx::RelayedCallback<Fl_Tabs> {
public:
  Orx_Tabs(int X, int Y, int W, int H, const char* L = nullptr)
      : orx::RelayedCallback<Fl_Tabs>(X, Y, W, H, L) {}

  // Guarded; immediately after the callback of a tab switch by the user.
  sigc::signal<void, Fl_Widget*> signal_tab_changed;

  int handle(int event) override;

protected:
  void relayed(Fl_Widget* o, void* arg) override;

private:
  bool silent_ = false;  // the event being handled calls back without the signal
};
