// The zoomable preview: the scale steps of the slider turned into a pyramid level and a
// zoom of the scroll canvas, the visible part of the zoomed image mapped back to a region of
// that level (which the Navigator renders), the pixel read-outs and the thumbnail toggle.
#pragma once
#include <vigra/diff2d.hxx>

#include "engine/render/RenderSession.h"
#include "views/PreviewUI.h"

class Fl_Widget;

// Slider steps: 1 shows 400 %, 2 shows 200 %, v >= 3 shows 100 / (v - 2) % as a pyramid level
// (the image halved n times) drawn at a zoom between 0.5 and 1. Everything runs on the GUI
// thread.
class Preview : public PreviewUI {
 public:
  Preview(int X, int Y, int W, int H, const char* L = nullptr);

  // Wires the scroll canvas, the thumbnail and the slider; once.
  void connectCanvases();
  void setImageSize(vigra::Diff2D size);

  // The slider's minimum: the step at which the image's smaller side first fits the inner
  // box's larger side.
  void updateScaleRange();
  double scaleLevel() const;
  void updateReferenceSize();
  void updateScrollZoom();
  void updateRegionOrigin();
  void updateRegionSize();
  void onScaleChanged();
  void onWheel(Fl_Widget*);
  // (x, y): the pointer in zoomed-image pixels. The values stay empty while a render
  // holds the output level (previewOutputLock).
  void showPixel(int x, int y);
  // imageSize, referenceSize, regionOrigin and regionSize as one placement.
  orx::PreviewGeometry geometry() const;

  int handle(int event) override;

  // The preview's placement: full image size, level size of the current step, and the
  // visible region at that size (stored orientation).
  vigra::Diff2D imageSize{1, 1};
  vigra::Diff2D referenceSize{1, 1};
  vigra::Diff2D regionOrigin{0, 0};
  vigra::Diff2D regionSize{0, 0};
  int pressedButton = 0;

 private:
  int step() const;
  void storeVisibleRegion(bool origin, bool size);
  void clipRegion();
};
