// The "TRC" window: the profiling panel's measured response drawn as a graph.
#pragma once
#include <string>

#include "plot/Fl_TPad.h"
#include "plot/plotPainters.h"

class Fl_Window;
class JoinedVisibilityWindow;
class TGraph;

// A plot widget that paints one graph, which its owner keeps alive while it is shown.
class OrxGraphPad : public Fl_TPad {
 public:
  OrxGraphPad(int X, int Y, int W, int H, const char* L = nullptr);

  // Paints `graph` with `option` (see orx::paintGraph) on the next draw; null paints none.
  void setGraph(const TGraph* graph, const std::string& option, const orx::PaintStyle& style);
  const TGraph* graph() const { return graph_; }
  const orx::PaintStyle& style() const { return style_; }

  void draw() override;

 private:
  const TGraph* graph_ = nullptr;
  std::string option_;
  orx::PaintStyle style_;
};

namespace orx {

// The one response-curve window and its pad, created on first use and kept until
// deleteTrcWindow.
struct TrcWindow {
  JoinedVisibilityWindow* window = nullptr;
  OrxGraphPad* pad = nullptr;
};
TrcWindow& trcWindow();
// The window and pad when they exist, else null; never creates them.
const TrcWindow* existingTrcWindow();
// The window of trcWindow(), 495 x 335, titled "TRC".
Fl_Window* trcWindowInstance();
// Frees it; the application calls this when it is destroyed.
void deleteTrcWindow();

}  // namespace orx
