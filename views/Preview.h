// Stand-in for the zoomable preview until it is built: its widgets (PreviewUI), the region
// that the Navigator places the preview pyramids on, and the calls the Navigator makes.
#pragma once
#include <vigra/diff2d.hxx>

#include "views/PreviewUI.h"

class Preview : public PreviewUI {
 public:
  Preview(int X, int Y, int W, int H, const char* L = nullptr) : PreviewUI(X, Y, W, H, L) {}

  // Wires the preview's own canvases; nothing to wire yet.
  void connectCanvases() {}
  void setImageSize(vigra::Diff2D size) { imageSize = size; }

  // The preview's placement: full image size, level size of the current scale, and the
  // visible region at that size.
  vigra::Diff2D imageSize{1, 1};
  vigra::Diff2D referenceSize{1, 1};
  vigra::Diff2D regionOrigin{0, 0};
  vigra::Diff2D regionSize{0, 0};
};
