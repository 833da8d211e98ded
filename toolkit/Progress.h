// The application's one progress display: a slim bar and a line of text. Long operations name
// themselves, say how many units of work they will do and report each finished unit, from
// any thread; the bar moves in `ticks` steps so that reports from tight loops cost little.
//
// Threads: start, step and finish may be called from any thread, also from inside parallel
// loops. The counters live under the critical section `progressLock`, which draw also takes;
// the text box's label is swapped under `labelLock` inside it. Worker threads never mark
// damage themselves: their redraws are carried out by the GUI thread (redrawRequests.h).
#pragma once
#include <string>

#include "toolkit/Orx_Group.h"

class Orx_Box;

namespace orx {

class Progress : public Orx_Group {
public:
  // The global instance, created on the first call at (0, 0), 284 x 14, without label;
  // its owner (the application's main window) may delete it, and the next call creates a
  // new one. Any thread.
  static Progress* instance();

  Progress(int X, int Y, int W, int H, const char* L = nullptr);
  ~Progress() override;

  // Set before start. `label` is the operation's name, already translated.
  double total = 10;     // units of work of the operation
  double ticks = 10;     // steps in which the bar fills; callers use min(total, 10)
  double step_size = 1;  // units that one call of step stands for
  std::string label;

  void start();   // empties the bar and shows the label
  void step();    // one step_size of finished work; at most one tick per call
  void finish();  // empties the bar and clears the text
  // Empties the bar and shows `message` (translated) until the next start or finish: the
  // outcome of an operation that has ended.
  void announce(const std::string& message);
  // The text shown beside the bar, as the toolkit's label holds it: the label or message
  // on one line through labelText, so a name's '@' is drawn as itself, and fitted to the
  // room beside the bar (fittedLabelLine), so that its end shows however long a name it
  // holds. Fitting measures with the toolkit: a text set on another thread, or while the
  // bar's window is not shown, is fitted when the bar is next drawn.
  std::string shownText() const;

  float value() const;  // current fill, 0 (empty) to 1 (full)

  void draw() override;
  void resize(int X, int Y, int W, int H) override;  // keeps the current height

private:
  void reset();
  // The text box shows `message`; under progressLock.
  void showText(const std::string& message);
  // The text box's label made from the text for the box's width, unless it already is.
  // GUI thread with the display open, under progressLock.
  void fitText();

  Orx_Box* bar;
  Orx_Box* text;
  std::string message_;    // the text shown beside the bar, unfitted
  int fittedWidth_ = -1;   // the room the label was fitted to; -1: not fitted to any
  float value_ = 0;
  double unitsDone = 0;  // step sizes summed since start
  long long ticksDone = 0;
};

}  // namespace orx
