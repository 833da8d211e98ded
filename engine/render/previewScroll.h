// How the preview set follows a move of the Preview from the region it holds to the region
// shown: either the whole window is rendered anew, or the overlap of the two is moved inside
// the buffers and only the strips the move exposed are rendered. Pure arithmetic, so that
// the render session and its tests share it.
#pragma once
#include "pyramid/previewPyramid.h"
#include "engine/render/copyPreviewRegions.h"

namespace orx {

// Regions are in reference pixels of the image as stored.
struct PreviewRegion {
  vigra::Diff2D origin;
  vigra::Diff2D size;
  bool empty() const { return size.x < 1 || size.y < 1; }
};

struct PreviewScrollPlan {
  bool reuse = false;      // false: render the whole shown window
  PreviewRegion overlap;   // held and shown at once: moved inside the buffers
  PreviewRegion columns;   // exposed by the horizontal move, the full shown height
  PreviewRegion rows;      // exposed by the vertical move, over the overlap's columns only
  // Walking order of the move: top-down when the content moves up in the buffers (the view
  // moved down), left-to-right when it moves left.
  bool rowsTopDown = true;
  bool columnsLeftToRight = true;
  // Borders the strip copies leave out: those facing what is already in place.
  CopySides columnsSides;
  CopySides rowsSides;
  int tiles = 0;  // progress units: the tiles of the whole window, or of the two strips
};

// Tiles of tileWidth x tileHeight that cover a window; none for an empty window.
int tileCount(vigra::Diff2D window, int tileWidth, int tileHeight);

// From the region the set holds to the region shown. Pixels are reused only when both
// windows are non-empty, overlap, and agree in image size, reference size and window size
// (a zoom or a resize changes every pixel).
PreviewScrollPlan planPreviewScroll(const PreviewGeometry& held, const PreviewGeometry& shown,
                                    int tileWidth, int tileHeight);

// The geometry of `g`'s image with its window on `region`.
PreviewGeometry placedOn(const PreviewGeometry& g, const PreviewRegion& region);

}  // namespace orx
