// Stand-in for the response-curve window until the profiling module is built.
#pragma once

class Fl_Window;

namespace orx {

// The one "TRC" window, 495 x 335, created on the first call.
Fl_Window* trcWindowInstance();
// Frees it; the application calls this when it is destroyed.
void deleteTrcWindow();

}  // namespace orx
