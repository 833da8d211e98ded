// Stand-in for the zoomable preview until it is built: its widgets (PreviewUI), the geometry
// that the Navigator places the preview pyramids on, and the calls the Navigator makes.
#pragma once
#include "engine/pyramid/previewPyramid.h"
#include "views/PreviewUI.h"

class Preview : public PreviewUI {
 public:
  Preview(int X, int Y, int W, int H, const char* L = nullptr) : PreviewUI(X, Y, W, H, L) {}

  // Wires the preview's own canvases; nothing to wire yet.
  void connectCanvases() {}
  void setImageSize(vigra::Diff2D size) { geometry.fullSize = size; }

  // fullSize is the image size, window the visible region at the reference size.
  orx::PreviewGeometry geometry{vigra::Diff2D(1, 1), vigra::Diff2D(1, 1), vigra::Diff2D(0, 0),
                                vigra::Diff2D(0, 0)};
};
