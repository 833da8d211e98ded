// Work a thread other than the GUI thread hands to it.
#pragma once
#include <FL/Fl.H>

namespace orx {

// Runs `handler(data)` on the GUI thread. While the toolkit's queue of wake-ups is full the
// calling thread waits a little; false when it stays full (no GUI loop is left to empty
// it), and `data` is then still the caller's to free.
bool postToGuiThread(Fl_Awake_Handler handler, void* data);

}  // namespace orx
