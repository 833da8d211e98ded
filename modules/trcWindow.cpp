/*
 * Implements the TRC window's graph pad and the window that holds it, built once on demand.
 * OrxGraphPad keeps only a pointer to its graph, so draw paints whatever its owner still holds.
 * trcWindow builds window and pad together on first use, and deleteTrcWindow frees the window and
 * resets the holder so that the next call builds them afresh.
 */
#include "modules/trcWindow.h"

#include <FL/fl_draw.H>

#include "base/i18n.h"
#include "plot/TGraph.h"
#include "toolkit/JoinedVisibilityWindow.h"

OrxGraphPad::OrxGraphPad(int X, int Y, int W, int H, const char* L) : Fl_TPad(X, Y, W, H, L) {}

void OrxGraphPad::setGraph(const TGraph* graph, const std::string& option,
                           const orx::PaintStyle& style) {
  graph_ = graph;
  option_ = option;
  style_ = style;
  redraw();
}

void OrxGraphPad::draw() {
  draw_box(box(), x(), y(), w(), h(), color());
  // With no graph or an empty one only the background box is drawn.
  if (!graph_ || graph_->GetN() == 0) return;
  preparePad();
  fl_push_clip(x(), y(), w(), h());
  orx::paintGraph(*this, *graph_, option_, style_);
  fl_pop_clip();
}

namespace orx {

namespace {
TrcWindow holder;
}

TrcWindow& trcWindow() {
  if (!holder.window) {
    Fl_Group* current = Fl_Group::current();
    // Clearing the current group stops the new window from being added into a group the caller is
    // building; the saved group is restored below.
    Fl_Group::current(nullptr);
    holder.window = new JoinedVisibilityWindow(495, 335, _("TRC"));
    { holder.pad = new OrxGraphPad(0, 0, 495, 335);
      holder.pad->box(FL_FLAT_BOX);
      holder.pad->color(49);
      holder.pad->labelsize(14);
      holder.pad->align(FL_ALIGN_TOP);
      holder.pad->when(FL_WHEN_RELEASE);
      holder.window->resizable(holder.pad);
    } // OrxGraphPad* pad
    holder.window->end();
    Fl_Group::current(current);
  }
  return holder;
}

const TrcWindow* existingTrcWindow() { return holder.window ? &holder : nullptr; }

Fl_Window* trcWindowInstance() { return trcWindow().window; }

void deleteTrcWindow() {
  delete holder.window;
  holder = TrcWindow();
}

}  // namespace orx
